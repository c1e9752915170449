/*
 * Drives the application's open window in tests by sending its controls the events a user's action
 * would send, and reads the outcome back from application properties and the data folder. Every
 * helper that touches a control goes through window(), which throws once the window has closed, so
 * callers check WindowOpen or WaitUntilClosed first.
 */
#include "tests/ui/open/OpenWindowFixture.h"

#include "app/FileHelpers.h"
#include "app/SettingsStore.h"
#include "ui/main/Frame.h"
#include "ui/open/Frameopen.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <stdexcept>

wxString Wide(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

void OpenWindowFixture::SetUp()
{
    Frameopen::Install(app());
    AppFixture::SetUp();
}

Frameopen& OpenWindowFixture::window()
{
    wxFrame* open = app().frameopen;
    if (!open)
        throw std::runtime_error("the open window is not shown");
    // frameopen is held as a plain wxFrame; the cast assumes it is always a Frameopen.
    return *static_cast<Frameopen*>(open);
}

bool OpenWindowFixture::WindowOpen()
{
    return app().frameopen != nullptr;
}

void OpenWindowFixture::ReopenWindow()
{
    if (WindowOpen()) {
        // A window still shown is cancelled and waited out first, because the open command
        // otherwise brings back the existing window instead of building a fresh one from the
        // settings store.
        Click(window().cancelButton);
        ASSERT_TRUE(WaitUntilClosed());
    }
    frame().DeliverOpenCommand();
    ASSERT_TRUE(WindowOpen());
}

void OpenWindowFixture::RestartProgram()
{
    StopApp();
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(WindowOpen());
}

void OpenWindowFixture::Click(wxWindow* control)
{
    // Any control that is neither check box nor radio button gets wxEVT_BUTTON; SetInt carries the
    // new checked state as a real click's event would, so handlers see the value already changed.
    wxEventType type = wxEVT_BUTTON;
    wxCommandEvent event(type, control->GetId());
    if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
        check->SetValue(!check->GetValue());
        event.SetEventType(wxEVT_CHECKBOX);
        event.SetInt(check->GetValue());
    } else if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
        radio->SetValue(true);
        event.SetEventType(wxEVT_RADIOBUTTON);
        event.SetInt(1);
    }
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
}

void OpenWindowFixture::Focus(wxWindow* control)
{
    wxFocusEvent event(wxEVT_SET_FOCUS, control->GetId());
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
}

void OpenWindowFixture::FillIn(const std::string& email, const std::string& password)
{
    window().emailCombo->SetValue(Wide(email));
    window().passwordText->SetValue(Wide(password));
}

void OpenWindowFixture::ChooseFile(const std::string& path)
{
    Click(window().fileRadio);
    window().dataFileCombo->SetValue(Wide(path));
}

void OpenWindowFixture::PressOpen()
{
    Click(window().openButton);
}

bool OpenWindowFixture::WaitUntilClosed()
{
    // Gives up after 30 seconds and returns false, with the window still open.
    return RunUntil([this] { return !WindowOpen(); }, std::chrono::seconds(30));
}

std::string OpenWindowFixture::Property(const char* key)
{
    return app().properties.GetString(Wide(key), wxString()).utf8_string();
}

std::string OpenWindowFixture::DataFolder()
{
    wxString folder;
    // A failed lookup records a non-fatal failure and still returns the folder string, so the test
    // goes on.
    EXPECT_TRUE(GetDataFolder(folder));
    return folder.utf8_string();
}
