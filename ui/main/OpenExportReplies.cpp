/*
 * Takes the replies of the open and export windows and carries out what they ask. OpenDone owns
 * the decrypted document from the moment it is taken from the message. It wipes that document on
 * every path that took it, whether parsing succeeds or fails. ExportDone writes the frame's vault
 * as CSV and then handles itself once more as a success. Both share the App's properties and
 * windows with the rest of the program.
 */
#include "ui/main/OpenExportReplies.h"

#include "app/Diagnostics.h"
#include "app/OpenHandOver.h"
#include "crypto/SecureWipe.h"
#include "messaging/wxEVENT.h"
#include "ui/app/App.h"
#include "ui/app/VaultLock.h"
#include "ui/common/DialogSeam.h"
#include "ui/export/ExportWriter.h"
#include "ui/main/Frame.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <memory>
#include <string>

void OpenExportReplies::OpenDone(wxEVENT& message)
{
    App& app = TheApp();
    // A reply to a cancelled request only has its document wiped; nothing is shown or closed.
    if (message.AnswersCancelledRequest()) {
        DropDocument(message);
        return;
    }
    // Any other action only closes the open window.
    if (message.GetStringParam(wxS("action")) != wxS("parsexml")) {
        app.CloseOpenWindow();
        return;
    }
    // The string is deleted when document leaves scope, after the wipe at the end.
    std::unique_ptr<std::string> document(static_cast<std::string*>(message.TakePointerParam(wxS("xmldata"))));
    auto vault = std::make_shared<VaultData>();
    if (document && ParseXml(std::move(*document), *vault, app.properties)) {
        if (app.vaultLock)
            app.vaultLock->ForgetShownVault();
        m_window.PopulateLists(std::move(vault));
        app.CloseOpenWindow(App::OpenOutcome::VaultShown);
    } else {
        // The open window stays for another try, which stages afresh.
        OpenHandOver(app.properties).Discard();
    }
    if (document)
        SecureWipe(*document);
}

// The document of an open the lock cancelled after it was handed over.
void OpenExportReplies::DropDocument(wxEVENT& message)
{
    // A cancelled reply may carry no document, and then there is nothing to wipe.
    if (!message.HasParam(wxS("xmldata")))
        return;
    std::unique_ptr<std::string> document(static_cast<std::string*>(message.TakePointerParam(wxS("xmldata"))));
    if (document)
        SecureWipe(*document);
}

// A written CSV file, or the encrypted copy the export window wrote itself
// ("exportsuccess"), ends in the success box.
void OpenExportReplies::ExportDone(wxEVENT& message)
{
    App& app = TheApp();
    const wxString action = message.GetStringParam(wxS("action"));
    if (action == wxS("exportcsv")) {
        const std::shared_ptr<const VaultData>& vault = m_window.Vault();
        const wxString path = message.GetStringParam(wxS("filepath"));
        if (!vault) {
            ReportError(false, wxS("Frame::ExportDone() no vault to export"));
            // On this path the export window stays open, as it also does after a failed write.
            app.CloseProgressWindow(app.frameexport);
            return;
        }
        const int error = ExportWriter::WriteCsv(*vault, path);
        if (error != 0) {
            app.CloseProgressWindow(app.frameexport);
            ExportWriter::ShowFailure(path, error);
            return;
        }
        // Handling the reply again as "exportsuccess" shares the success path with the export
        // window's own copies; it goes one level deep, since the action no longer reads
        // "exportcsv".
        message.SetStringParam(wxS("action"), wxS("exportsuccess"));
        ExportDone(message);
        return;
    }
    if (action == wxS("exportsuccess")) {
        app.CloseProgressWindow(app.frameexport);
        DialogSeam::ShowMessage(wxGetTranslation(ExportWriter::SuccessCaption),
            ExportWriter::SuccessText(app.properties.GetString(wxS("encrypteddatatype"), wxString())),
            MessageIcon::Information);
    }
    // Every action that gets this far closes the export window, including unknown ones.
    app.CloseExportWindow();
}
