#include "tests/ui/support/Screenshot.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/tooltip.h>
#include <wx/window.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>

namespace {

std::string Folder()
{
    const char* folder = std::getenv("FOBBET_SCREENSHOT_DIR");
    return folder ? folder : "";
}

// Lets the toolkit paint what is pending: GTK draws from its frame clock,
// which only a running event loop drives.
void Settle()
{
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(300);
    loop.Run();
}

// The X server's own pixels, read by ImageMagick's import: what a person
// would see, whatever toolkit drew it.
void SaveRect(const wxRect& rect, const std::string& name)
{
    const std::string path = Folder() + "/" + name + ".png";
    const std::string command = "import -window root -crop " + std::to_string(rect.width) + "x" +
                                std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                                std::to_string(rect.y) + " +repage '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A native GTK message box runs its own loop, which wxDialog::EndModal does
// not end; the box is answered the way GTK's own buttons answer it.
void PressNative(wxDialog& dialog, int button)
{
    using Response = void (*)(void*, int);
    const auto respond = reinterpret_cast<Response>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    constexpr int GtkResponseOk = -5;
    constexpr int GtkResponseCancel = -6;
    if (respond && dialog.GetHandle())
        respond(dialog.GetHandle(), button == wxID_OK || button == wxID_YES ? GtkResponseOk : GtkResponseCancel);
    else
        dialog.EndModal(button);
}

// One timer for the pictures taken while a box is shown. It is never
// deleted: a timer must not outlive the toolkit, which ends after statics.
void AfterDelay(std::function<void()> action)
{
    static std::function<void()> pending;
    static wxTimer* timer = [] {
        auto* made = new wxTimer;
        made->Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            std::function<void()> run = std::move(pending);
            pending = nullptr;
            if (run)
                run();
        });
        return made;
    }();
    pending = std::move(action);
    timer->StartOnce(500);
}

}  // namespace

bool Screenshot::Enabled()
{
    return !Folder().empty();
}

void Screenshot::Save(wxWindow* window, const std::string& name)
{
    if (!Enabled())
        return;
    // The pointer rests over the middle of the screen; its tooltips would
    // cover what the picture is meant to show.
    wxToolTip::Enable(false);
    window->Refresh();
    window->Update();
    Settle();
    SaveRect(window->GetScreenRect(), name);
}

DialogScript::Answer Screenshot::Answer(const std::string& name, int button)
{
    return [name, button](wxDialog& dialog) {
        if (!Enabled())
            return button;
        AfterDelay([name, button, &dialog] {
            int width = 0;
            int height = 0;
            wxDisplaySize(&width, &height);
            SaveRect(wxRect(0, 0, width, height), name);
            PressNative(dialog, button);
        });
        return static_cast<int>(wxID_NONE);
    };
}
