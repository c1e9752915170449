#pragma once

#include "crypto/VaultCrypto.h"
#include "tests/ui/main/SmallVault.h"
#include "tests/ui/support/AppFixture.h"
#include "ui/app/App.h"
#include "ui/main/Frame.h"

#include <wx/textdlg.h>

// The running program with the small vault open, as after an open whose
// master password is MasterPassword.
class SmallVaultFixture : public AppFixture {
protected:
    static inline const wxString Email = wxS("owner@example.com");
    static inline const wxString MasterPassword = wxS("correct horse");

    void SetUp() override
    {
        AppFixture::SetUp();
        app().properties.SetString(wxS("email"), Email);
        app().properties.SetString(wxS("keyhex"), DeriveKeyHex(Email, MasterPassword));
        frame().EnableDataCommands(true);
        frame().PopulateLists(SmallVault::Make(SmallVault::Sites()));
    }

    // The next master password prompt is answered with typed.
    void AnswerReprompt(const wxString& typed)
    {
        dialogs.SetNextAnswer([typed](wxDialog& dialog) {
            static_cast<wxPasswordEntryDialog&>(dialog).SetValue(typed);
            return wxID_OK;
        });
    }
};
