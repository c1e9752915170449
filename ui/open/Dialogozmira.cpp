/*
 * Asks for an Ozmira one-time password. In offline mode the first instruction asks for the offline
 * password instead, and the second instruction is hidden. The lost-device link is hidden when
 * there is no account. Enter in the text box and the Authenticate button both end the dialog with
 * wxID_OK whatever was typed, so the caller checks IsOtpEntered before using GetOtp.
 */
#include "ui/open/Dialogozmira.h"

#include "app/BrowserInfo.h"
#include "ui/common/Icons.h"
#include "ui/open/LostDeviceUrl.h"
#include "ui/open/OtpChecks.h"

#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

const wxString Dialogozmira::LostDevicePage = wxS("/ozmiradisable.php?cmd=sendemail&username=");

Dialogozmira::Dialogozmira(const wxString& accountName, bool offline, wxWindow* parent)
    : FBdialogozmira(parent), accountName(accountName)
{
    SetIcons(Icons::FrameIcons());
    if (accountName.empty())
        lostDeviceLink->Hide();
    if (offline) {
        instructionText1->SetLabel(
            _("This data file has been protected by Tessarin Ozmira.\n\nRun the Tessarin Ozmira application and "
              "press the 'Copy Offline Password'.\nPaste the result in the below text box and click "
              "'Authenticate'"));
        // The label is emptied as well as hidden, so the layout keeps no room for it.
        instructionText2->SetLabel(wxString());
        instructionText2->Hide();
    }
    Layout();
}

bool Dialogozmira::IsOtpEntered() const
{
    return OtpChecks::IsOtpEntered(GetOtp());
}

wxString Dialogozmira::GetOtp() const
{
    return otpText->GetValue();
}

wxString Dialogozmira::LostDeviceUrl() const
{
    return ::LostDeviceUrl(LostDevicePage, accountName);
}

void Dialogozmira::OnOtpEnter(wxCommandEvent&)
{
    // Ends the dialog without checking the text; IsOtpEntered is left to the caller.
    EndModal(wxID_OK);
}

void Dialogozmira::OnAuthenticate(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void Dialogozmira::OnLostDevice(wxHyperlinkEvent&)
{
    OpenUrlInBrowser(LostDeviceUrl());
}
