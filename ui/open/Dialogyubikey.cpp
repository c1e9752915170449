/*
 * Takes the one-time password a YubiKey types. The lost-key link is hidden when there is no
 * account. The dialog has no Authenticate handler: Enter in the text box is the only thing that
 * ends it with wxID_OK. The caller then checks IsOtpValid before using GetOtp.
 */
#include "ui/open/Dialogyubikey.h"

#include "app/BrowserInfo.h"
#include "ui/common/Icons.h"
#include "ui/open/LostDeviceUrl.h"
#include "ui/open/OtpChecks.h"

#include <wx/hyperlink.h>
#include <wx/textctrl.h>

const wxString Dialogyubikey::LostDevicePage = wxS("/lostkey.php?cmd=sendemail&username=");

Dialogyubikey::Dialogyubikey(const wxString& accountName, wxWindow* parent)
    : FBdialogyubikey(parent), accountName(accountName)
{
    SetIcons(Icons::FrameIcons());
    if (accountName.empty())
        lostDeviceLink->Hide();
    Layout();
}

bool Dialogyubikey::IsOtpValid() const
{
    return OtpChecks::IsOtpValid(GetOtp());
}

wxString Dialogyubikey::GetOtp() const
{
    return otpText->GetValue();
}

wxString Dialogyubikey::LostDeviceUrl() const
{
    return ::LostDeviceUrl(LostDevicePage, accountName);
}

void Dialogyubikey::OnOtpEnter(wxCommandEvent&)
{
    // Closes with wxID_OK whether or not the text is valid.
    EndModal(wxID_OK);
}

void Dialogyubikey::OnLostDevice(wxHyperlinkEvent&)
{
    OpenUrlInBrowser(LostDeviceUrl());
}
