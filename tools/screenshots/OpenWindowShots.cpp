/*
 * Builds the open window screenshot steps: the first installs the open window and opens it, then
 * steps alternate between changing its state and photographing it. Field errors and service
 * refusals are shown directly, and remembered choices come from settings written before the window
 * is cancelled and opened again. The second-factor dialogs are made one at a time in a shared
 * slot: one step shows a dialog, the next photographs just its rectangle and destroys it, so only
 * one exists at once.
 */
#include "tools/screenshots/OpenWindowShots.h"

#include "app/SettingsStore.h"
#include "ui/app/App.h"
#include "ui/main/Frame.h"
#include "ui/open/Dialoggrid.h"
#include "ui/open/Dialogozmira.h"
#include "ui/open/Dialogyubikey.h"
#include "ui/open/Frameopen.h"
#include "ui/open/RefusedAnswerText.h"
#include "ui/open/ServerFetcher.h"
#include "ui/progress/Frameprogress.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <memory>

namespace {

Frameopen* OpenWindow(App& app)
{
    // Valid only after the open window has been installed and shown.
    return static_cast<Frameopen*>(app.frameopen);
}

// SetValue on a control sends no event, so this delivers the click the window's handlers listen
// for; Int 1 marks the control as checked.
void Click(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(1);
    control->ProcessWindowEvent(event);
}

}  // namespace

std::vector<std::function<void()>> OpenWindowShots(
    App& app, std::function<void(const wxRect& rect, const wxString& name)> shoot)
{
    // A shared slot lets a showing step and the following shooting step use the same dialog.
    auto dialog = std::make_shared<std::unique_ptr<wxDialog>>();
    const auto showDialog = [dialog](wxDialog* made) {
        // Owning it here frees any previous dialog still held.
        dialog->reset(made);
        made->Show();
    };
    const auto shootDialog = [dialog, shoot](const wxString& name) {
        // Shoots just the dialog's rectangle, then destroys it; a dialog must have been shown by
        // the previous step.
        shoot((*dialog)->GetScreenRect(), name);
        dialog->reset();
    };
    return {
        [&app] {
            // Install comes first so the Open command shows this window.
            Frameopen::Install(app);
            app.frame->DeliverOpenCommand();
        },
        [&app, shoot] { shoot(OpenWindow(app)->GetScreenRect(), wxS("open-empty-store")); },
        [&app] {
            Frameopen* window = OpenWindow(app);
            // An invalid email and a file path that does not exist give the field errors shot
            // next.
            window->emailCombo->SetValue(wxS("not an email"));
            window->fileRadio->SetValue(true);
            // The click makes the window switch to file mode; setting the radio alone would not.
            Click(window->fileRadio, wxEVT_RADIOBUTTON);
            window->dataFileCombo->SetValue(wxS("/nowhere/vault.xml"));
            Click(window->openButton, wxEVT_BUTTON);
        },
        [&app, shoot] { shoot(OpenWindow(app)->GetScreenRect(), wxS("open-field-errors")); },
        [&app] {
            Frameopen* window = OpenWindow(app);
            // The file field's error would otherwise stay visible after switching to the service.
            window->ClearFieldError(OpenField::DataFile);
            window->serviceRadio->SetValue(true);
            Click(window->serviceRadio, wxEVT_RADIOBUTTON);
            // The refusal texts are shown directly, as if the service had answered, so no network
            // is needed.
            window->ShowFieldError(OpenField::Email, wxGetTranslation(ServerFetcher::UnknownEmailText));
            window->ShowFieldError(OpenField::Password, wxGetTranslation(ServerFetcher::WrongPasswordText));
        },
        [&app, shoot] { shoot(OpenWindow(app)->GetScreenRect(), wxS("open-service-refusals")); },
        [&app] {
            SettingsStore& settings = *app.settings;
            // An email and password joined by _TSEMAILPASS_; the second entry has an empty
            // password.
            settings.AddSetting(wxS("ann@example.com_TSEMAILPASS_a long pass phrase"), Frameopen::EmailPassKey);
            settings.AddSetting(wxS("bob@example.com_TSEMAILPASS_"), Frameopen::EmailPassKey);
            settings.AddSetting(wxS("ann@example.com"), Frameopen::EmailPassSelKey);
            settings.AddSetting(wxS("1"), Frameopen::RememberPasswordKey);
            settings.AddSetting(wxS("local"), Frameopen::DataLocationKey);
            // An existing file, so the remembered data file points at something real.
            settings.AddSetting(wxS("/etc/hostname"), Frameopen::DataFilesKey);
            settings.AddSetting(wxS("/etc/hostname"), Frameopen::DataFileSelKey);
            // Cancelling closes the window; the next open reads these settings back as remembered
            // choices.
            Click(OpenWindow(app)->cancelButton, wxEVT_BUTTON);
        },
        [&app] { app.frame->DeliverOpenCommand(); },
        [&app, shoot] { shoot(OpenWindow(app)->GetScreenRect(), wxS("open-remembered-choices")); },
        [&app] { app.ShowProgressWindow(app.frameopen); },
        [&app, shoot] { shoot(wxDisplay(app.frame).GetGeometry(), wxS("progress-over-open")); },
        [&app] { app.CloseProgressWindow(app.frameopen); },
        [showDialog] { showDialog(new Dialoggrid(wxS("ann@example.com"), wxS("A1 B2 C3 D4"))); },
        [shootDialog] { shootDialog(wxS("dialog-grid")); },
        [showDialog] { showDialog(new Dialogozmira(wxS("ann@example.com"), false)); },
        [shootDialog] { shootDialog(wxS("dialog-ozmira-online")); },
        [showDialog] { showDialog(new Dialogozmira(wxString(), true)); },
        [shootDialog] { shootDialog(wxS("dialog-ozmira-offline")); },
        [showDialog] { showDialog(new Dialogyubikey(wxS("ann@example.com"))); },
        [shootDialog] { shootDialog(wxS("dialog-yubikey")); },
        [showDialog] {
            auto* made = new Dialoggrid(wxS("ann@example.com"), wxS("A1 B2 C3 D4"));
            // Revealed before showing, so the dialog is first drawn with the refusal text visible.
            made->refusedText->Reveal();
            showDialog(made);
        },
        [shootDialog] { shootDialog(wxS("dialog-grid-refused")); },
        [&app] { Click(OpenWindow(app)->cancelButton, wxEVT_BUTTON); },
    };
}
