/*
 * Builds the export and feedback screenshot steps: each lambda either drives a window into a state
 * or photographs it, and the caller runs them in order. The first step fakes an opened vault so
 * the export window has a key and data to work with; later steps fill fields and press buttons
 * through synthetic events. Success and failure boxes are caught by a shared BoxShooter, armed
 * with Expect just before the press that opens them and followed by empty steps that give it time.
 * Window accessors read the application's pointers on each call, so they see windows made after
 * the list is built.
 */
#include "tools/screenshots/ExportFeedbackShots.h"

#include "crypto/VaultCrypto.h"
#include "tools/screenshots/BoxShooter.h"
#include "ui/app/App.h"
#include "ui/export/Frameexport.h"
#include "ui/feedback/Framefeedback.h"
#include "ui/main/Frame.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Shoot = std::function<void(const wxRect& rect, const wxString& name)>;

// Email and password that the faked vault's key is derived from.
const wxString SampleEmail = wxS("sample@fobbet.example");
// The wrong-password step types this with a capital first letter, so only case differs.
const wxString SamplePassword = wxS("correct horse battery staple");

// Sends the button's click event straight to its handlers, synchronously, without moving the
// pointer.
void Press(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Looks the item up by its menu and item labels, so a renamed label changes which command runs.
void Command(App& app, const wxString& menu, const wxString& item)
{
    app.frame->ProcessCommand(app.frame->GetMenuBar()->FindMenuItem(menu, item));
}

// What an open vault leaves for the export window: the account's email, its
// key and the encrypted copy, here of a YubiKey-protected account so that the
// success box shows its longest text.
void PretendOpenVault(App& app)
{
    // The key comes from the same email and password that the export steps later type.
    const wxString key = DeriveKeyHex(SampleEmail, SamplePassword);
    app.properties.SetString(wxS("email"), SampleEmail);
    app.properties.SetString(wxS("keyhex"), key);
    // A minimal accounts document encrypted with that key stands in for the vault's data.
    app.properties.SetBytes(
        wxS("encrypteddata"), Encrypt(key.utf8_string(), std::string("<response><accounts/></response>")));
    app.properties.SetString(wxS("encrypteddatatype"), wxS("yubikeyoffline"));
    // Without this the Export menu item would be disabled and the command would do nothing.
    app.frame->EnableDataCommands(true);
}

// When the variable is unset, paths point into a folder that does not exist, so nothing is written
// anywhere else.
wxString PrivateFolder()
{
    const char* folder = std::getenv("XDG_STATE_HOME");
    return wxString::FromUTF8(folder ? folder : "/nonexistent");
}

}  // namespace

std::vector<std::function<void()>> ExportFeedbackShots(App& app, Shoot shoot)
{
    // Shared by the steps that arm it, keeping the modal hook registered while they exist.
    const auto boxes = std::make_shared<BoxShooter>(shoot);
    // Looked up on each call, since the export window does not exist until the Export command
    // runs.
    const auto exportWindow = [&app]() -> Frameexport& { return *static_cast<Frameexport*>(app.frameexport); };
    const auto feedback = [&app]() -> Framefeedback& { return *static_cast<Framefeedback*>(app.framefeedback); };
    // While a box is up the steps go on; these give it time to be shot.
    const auto waitForBox = [boxes] {};
    return {
        [&app] {
            // The pointer would rest over the middle of the screen, and the
            // tooltips of what is under it would cover what the pictures show.
            wxUIActionSimulator().MouseMove(0, 0);
            PretendOpenVault(app);
            Command(app, wxS("File"), wxS("Export..."));
        },
        [&app, shoot] { shoot(app.frameexport->GetScreenRect(), wxS("export-defaults")); },
        [exportWindow] {
            // The target lies in a subfolder that is never created, giving the error state shot
            // next.
            exportWindow().locationCombo->SetValue(PrivateFolder() + wxS("/missing/tessarin_backup_tsn.xml"));
            Press(exportWindow().exportButton);
        },
        [&app, shoot] { shoot(app.frameexport->GetScreenRect(), wxS("export-errors")); },
        [exportWindow] {
            // Differs from SamplePassword only by its capital C.
            exportWindow().passwordField->SetValue(wxS("Correct horse battery staple"));
            exportWindow().locationCombo->SetValue(PrivateFolder() + wxS("/tessarin_backup_tsn.xml"));
            Press(exportWindow().exportButton);
        },
        [&app, shoot] { shoot(app.frameexport->GetScreenRect(), wxS("export-wrong-password")); },
        [exportWindow, boxes] {
            // The correct password; the name is armed before the press because the success box
            // opens during it.
            exportWindow().passwordField->SetValue(SamplePassword);
            boxes->Expect(wxS("export-success"));
            Press(exportWindow().exportButton);
        },
        waitForBox,
        waitForBox,
        waitForBox,
        [&app] { Command(app, wxS("Help"), wxS("Report a Problem")); },
        [&app, shoot] { shoot(app.framefeedback->GetScreenRect(), wxS("feedback-problem")); },
        [feedback] { Press(feedback().cancelButton); },
        [&app] { Command(app, wxS("Help"), wxS("Offer a Suggestion")); },
        [&app, shoot] { shoot(app.framefeedback->GetScreenRect(), wxS("feedback-suggestion")); },
        [feedback] {
            // An invalid address and an empty subject produce the field errors shot next.
            feedback().emailField->SetValue(wxS("not an address"));
            feedback().subjectField->SetValue(wxString());
            Press(feedback().sendButton);
        },
        [&app, shoot] { shoot(app.framefeedback->GetScreenRect(), wxS("feedback-errors")); },
        [&app, feedback, boxes] {
            // Nothing listens on the discard port here: the request fails at once.
            app.properties.SetString(wxS("URLPrefix2"), wxS("http://127.0.0.1:9/"));
            // Valid fields this time, so the send reaches the request and ends in the connectivity
            // box.
            feedback().emailField->SetValue(SampleEmail);
            feedback().subjectField->SetValue(wxS("I have a suggestion to improve Fobbet"));
            feedback().messageField->SetValue(wxS("Please add a dark theme."));
            boxes->Expect(wxS("feedback-connectivity-failure"));
            Press(feedback().sendButton);
        },
        waitForBox,
        waitForBox,
        waitForBox,
        [feedback] { Press(feedback().cancelButton); },
    };
}
