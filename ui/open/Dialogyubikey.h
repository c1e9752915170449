#pragma once

#include "ui/open/FBdialogyubikey.h"

#include <wx/string.h>

// Takes the one-time password a YubiKey types, ended by the key's Enter.
class Dialogyubikey : public FBdialogyubikey {
public:
    static const wxString LostDevicePage;  // "/lostkey.php?cmd=sendemail&username="

    // accountName empty: created for a data file, no lost-key link.
    explicit Dialogyubikey(const wxString& accountName, wxWindow* parent = nullptr);

    // Exactly the 44 characters a YubiKey types.
    bool IsOtpValid() const;
    wxString GetOtp() const;
    wxString LostDeviceUrl() const;

    const wxString accountName;

protected:
    void OnOtpEnter(wxCommandEvent& event) override;
    void OnLostDevice(wxHyperlinkEvent& event) override;
};
