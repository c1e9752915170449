#include "tests/ui/support/Screenshot.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <thread>

namespace {

std::string Folder()
{
    const char* folder = std::getenv("FOBBET_SCREENSHOT_DIR");
    return folder ? folder : "";
}

// Lets the toolkit paint what is pending: a few rounds of the event loop.
void Settle()
{
    for (int round = 0; round < 20; ++round) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SaveRect(const wxRect& rect, const std::string& name)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxScreenDC screen;
    wxBitmap picture(rect.GetSize());
    wxMemoryDC memory(picture);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    memory.SelectObject(wxNullBitmap);
    const std::string path = Folder() + "/" + name + ".png";
    EXPECT_TRUE(picture.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) << path;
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
