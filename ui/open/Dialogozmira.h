#pragma once

#include "ui/open/FBdialogozmira.h"

#include <wx/string.h>

// Asks for an Ozmira one-time password, or for a data file protected
// offline, for the longer offline password.
class Dialogozmira : public FBdialogozmira {
public:
    static const wxString LostDevicePage;  // "/ozmiradisable.php?cmd=sendemail&username="

    // accountName empty: created for a data file, no lost-device link.
    Dialogozmira(const wxString& accountName, bool offline, wxWindow* parent = nullptr);

    bool IsOtpEntered() const;
    wxString GetOtp() const;
    wxString LostDeviceUrl() const;

    const wxString accountName;

protected:
    void OnOtpEnter(wxCommandEvent& event) override;
    void OnAuthenticate(wxCommandEvent& event) override;
    void OnLostDevice(wxHyperlinkEvent& event) override;
};
