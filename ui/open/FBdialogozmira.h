#pragma once

#include <wx/dialog.h>

class wxButton;
class RefusedAnswerText;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// Layout of the Ozmira dialog: two instructions, the masked password field
// and Authenticate. Connects the events to the empty handlers Dialogozmira
// overrides.
class FBdialogozmira : public wxDialog {
public:
    explicit FBdialogozmira(wxWindow* parent);

    wxStaticBitmap* picture = nullptr;
    wxStaticText* instructionText1 = nullptr;
    wxStaticText* instructionText2 = nullptr;
    // Shown when the service refused the answer given before.
    RefusedAnswerText* refusedText = nullptr;
    wxStaticBitmap* icon = nullptr;
    wxTextCtrl* otpText = nullptr;
    wxButton* authenticateButton = nullptr;
    wxHyperlinkCtrl* lostDeviceLink = nullptr;

protected:
    virtual void OnOtpEnter(wxCommandEvent&) {}
    virtual void OnAuthenticate(wxCommandEvent&) {}
    virtual void OnLostDevice(wxHyperlinkEvent&) {}
};
