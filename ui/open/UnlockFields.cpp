/*
 * Saves and restores the open window's email and location fields around a vault lock. Remember
 * writes the email, the location and the file path into Properties. Restore acts only while the
 * lock marker is set: it takes the marker, puts the values back and leaves the password empty.
 */
#include "ui/open/UnlockFields.h"

#include "app/Properties.h"
#include "ui/app/VaultLock.h"
#include "ui/open/FBframeopen.h"

#include <wx/bmpbuttn.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {

const wxString EmailKey = wxS("openedemail");
const wxString LocationKey = wxS("openedlocation");
const wxString FileKey = wxS("openedfile");
const wxString LocationLocal = wxS("local");
const wxString LocationService = wxS("tessarin");

}  // namespace

void UnlockFields::Remember(const FBframeopen& window, Properties& properties)
{
    // The file radio decides the location. A path is stored only for a local vault, and is
    // otherwise blanked so an old path is never restored.
    const bool local = window.fileRadio->GetValue();
    properties.SetString(EmailKey, window.emailCombo->GetValue());
    properties.SetString(LocationKey, local ? LocationLocal : LocationService);
    properties.SetString(FileKey, local ? window.dataFileCombo->GetValue() : wxString());
}

void UnlockFields::Restore(FBframeopen& window, Properties& properties)
{
    // The marker is taken, so a second Restore does nothing.
    if (!properties.HasString(VaultLock::LockedKey))
        return;
    properties.Wipe(VaultLock::LockedKey);
    // Falls back to the "email" property when no opened email was recorded.
    window.emailCombo->SetValue(properties.HasString(EmailKey) ? properties.GetString(EmailKey, wxString())
                                                               : properties.GetString(wxS("email"), wxString()));
    window.passwordText->SetValue(wxString());
    // With no location recorded, the radios and the file controls are left as they are.
    if (properties.HasString(LocationKey)) {
        const bool local = properties.GetString(LocationKey, wxString()) == LocationLocal;
        window.fileRadio->SetValue(local);
        window.serviceRadio->SetValue(!local);
        // The picker, the combo and the remove button are enabled only for a local vault.
        window.filePicker->Enable(local);
        window.dataFileCombo->Enable(local);
        window.removeDataFileButton->Enable(local);
        const wxString path = properties.GetString(FileKey, wxString());
        // An empty path leaves the combo and the picker unchanged.
        if (local && !path.empty()) {
            window.dataFileCombo->SetValue(path);
            window.filePicker->SetPath(path);
        }
    }
    window.passwordText->SetFocus();
}
