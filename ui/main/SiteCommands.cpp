/*
 * Carries out the copy and reveal commands on the site list. It reads the selected rows through
 * ListLookup and the list's SiteRows, builds the text from SiteFacts, and passes it to
 * ClipboardCopy, then shows a notice. The check state of the Show Passwords tool is the only
 * record of whether passwords are shown: TogglePasswords and PasswordsToolToggled change it, then
 * call TextsChanged so the virtual list asks for its texts again. Any path that reveals a
 * protected value first asks for the master password, which is checked locally against the stored
 * "keyhex".
 */
#include "ui/main/SiteCommands.h"

#include "crypto/VaultCrypto.h"
#include "ui/app/App.h"
#include "ui/common/Accessible.h"
#include "ui/common/DialogSeam.h"
#include "ui/main/ClipboardCopy.h"
#include "ui/main/FBframe.h"
#include "ui/main/ListLookup.h"
#include "ui/main/SiteFacts.h"
#include "ui/main/SiteListCtrl.h"
#include "vault/VaultData.h"

#include <openssl/crypto.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include <string>

namespace {

// The most of a copied text the notice shows.
constexpr size_t NoteCut = 400;

}  // namespace

SiteCommands::SiteCommands(wxToolBar* toolbar, SiteListCtrl* sites) : m_toolbar(toolbar), m_sites(sites)
{
}

bool SiteCommands::PasswordsShown() const
{
    return m_toolbar->GetToolState(FBframe::ID_TOOL_SHOW_PASSWORDS);
}

void SiteCommands::CopySelectedField(const wxString& key)
{
    const wxString notCopied = _("Data Was Not Copied to the Clipboard");
    if (m_sites->GetSelectedItemCount() == 0) {
        DialogSeam::ShowMessage(notCopied, _("Please select a site row first"), MessageIcon::Warning);
        return;
    }
    const bool password = key == wxS("password");
    const std::string name = key.utf8_string();
    wxString text;
    // Each selected row adds one line. The shared and protected checks run after that row's text
    // is added, but they return before anything reaches the clipboard, so a refusal copies nothing
    // at all.
    for (long row = ListLookup::NextSelected(m_sites, -1); row != -1; row = ListLookup::NextSelected(m_sites, row)) {
        const Account& site = m_sites->rows.Site(static_cast<size_t>(row));
        if (!text.empty())
            text += wxS("\n");
        if (key == wxS("username"))
            text += ToWxString(SiteFacts::Username(site));
        else if (password)
            text += ToWxString(SiteFacts::Password(site));
        else
            text += ToWxString(site.attributes.Get(name));
        if (password && SiteFacts::Shared(site)) {
            DialogSeam::ShowMessage(notCopied,
                _("Sorry, this is a shared account.\n\nYou are not permitted to copy the password."),
                MessageIcon::Warning);
            return;
        }
        // Notes ("extra") need the reprompt just as passwords do. The check runs once per
        // protected row, so two protected sites in the selection ask twice. It is skipped entirely
        // while passwords are shown.
        if ((password || key == wxS("extra")) && SiteFacts::Protected(site) && !PasswordsShown() &&
            !RepromptMasterPassword())
            return;
    }
    ShowCopiedNotice(text, password);
}

void SiteCommands::CopyCellAt(const wxPoint& at)
{
    const long row = ListLookup::RowAt(m_sites, at);
    const long column = ListLookup::ColumnAt(m_sites, at.x);
    // A point outside every row or column gives -1 and copies nothing.
    if (row == -1 || column < 0)
        return;
    // The Password cell may show only stars. This goes through CopySelectedField so the shared and
    // protected rules apply, and it copies the passwords of all selected rows, not just the
    // clicked one.
    if (column == SiteRows::Password) {
        CopySelectedField(wxS("password"));
        return;
    }
    ShowCopiedNotice(m_sites->CellText(row, column), false);
}

void SiteCommands::ShowCopiedNotice(const wxString& text, bool isPassword)
{
    // When the copy fails, no notice is shown and the caller gets no other signal.
    if (!ClipboardCopy::CopyToClipboard(text, 2))
        return;
    const wxString clearing = _("Your data will be automatically cleared from the clipboard in 2 minutes.");
    wxString message;
    // The password notice never shows the values it copied.
    if (isPassword) {
        message = _("The selected Passwords were copied to the clipboard.") + wxS("\n\n") + clearing;
    } else {
        wxString shown = text;
        // For a 1000-character text, the notice shows the first 400 characters followed by the
        // note.
        if (shown.length() > NoteCut)
            shown = shown.Left(NoteCut) + wxS("\n\n...not all text is shown");
        message = wxString::Format(_("The following selected values were copied to the clipboard:\n\n%s"), shown) +
            wxS("\n\n") + clearing;
    }
    DialogSeam::ShowMessage(_("Your Data Was Copied to the Clipboard"), message, MessageIcon::Information);
}

// The typed password is checked locally: the key derived from it and the
// vault's email must equal the key the vault was opened with. The keys are
// compared in constant time.
bool SiteCommands::RepromptMasterPassword()
{
    wxPasswordEntryDialog dialog(nullptr, _("Please Enter Your Tessarin Master Password"),
        _("This Site Requires a Password Reprompt"), wxString(), wxOK | wxCANCEL | wxCENTRE);
    // Gives the dialog's text field a name for screen readers.
    for (wxWindow* child : dialog.GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            Accessible::Name(field, _("Master password"));
    }
    if (DialogSeam::ShowModal(dialog) != wxID_OK)
        return false;
    const Properties& properties = TheApp().properties;
    const wxString keyhex = properties.GetString(wxS("keyhex"), NO_DEFAULT);
    wxString candidate = DeriveKeyHex(properties.GetString(wxS("email"), NO_DEFAULT), dialog.GetValue());
    const wxScopedCharBuffer a = candidate.utf8_str();
    const wxScopedCharBuffer b = keyhex.utf8_str();
    // An empty stored key never matches, so every entry is refused. The lengths are compared first
    // because CRYPTO_memcmp reads the same number of bytes from both buffers.
    const bool right =
        !keyhex.empty() && a.length() == b.length() && CRYPTO_memcmp(a.data(), b.data(), a.length()) == 0;
    if (right)
        return true;
    DialogSeam::ShowMessage(_("The Tessarin Master Password you entered is not correct."),
        _("The Entered Tessarin Master Password Is Incorrect.\n\nPlease try again."), MessageIcon::Error);
    return false;
}

void SiteCommands::TogglePasswords()
{
    const bool wasShown = PasswordsShown();
    // Only turning passwords on needs the master password; hiding them needs nothing.
    if (!wasShown && !RepromptMasterPassword())
        return;
    m_toolbar->ToggleTool(FBframe::ID_TOOL_SHOW_PASSWORDS, !wasShown);
    m_sites->TextsChanged();
}

void SiteCommands::PasswordsToolToggled()
{
    // The tool has already flipped, so this reads the new state. A failed reprompt turns it back
    // off, and the texts stay as they were.
    if (PasswordsShown() && !RepromptMasterPassword()) {
        m_toolbar->ToggleTool(FBframe::ID_TOOL_SHOW_PASSWORDS, false);
        return;
    }
    m_sites->TextsChanged();
}
