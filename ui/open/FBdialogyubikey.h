#pragma once

#include <wx/dialog.h>

class RefusedAnswerText;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// Layout of the YubiKey dialog: three instructions and the masked field the
// key types into. No button: the key's Enter ends it. Connects the events to
// the empty handlers Dialogyubikey overrides.
class FBdialogyubikey : public wxDialog {
public:
    explicit FBdialogyubikey(wxWindow* parent);

    wxStaticBitmap* picture = nullptr;
    wxStaticText* instructionText1 = nullptr;
    wxStaticText* instructionText2 = nullptr;
    wxStaticText* instructionText3 = nullptr;
    // Shown when the service refused the answer given before.
    RefusedAnswerText* refusedText = nullptr;
    wxStaticBitmap* icon = nullptr;
    wxTextCtrl* otpText = nullptr;
    wxHyperlinkCtrl* lostDeviceLink = nullptr;

protected:
    virtual void OnOtpEnter(wxCommandEvent&) {}
    virtual void OnLostDevice(wxHyperlinkEvent&) {}
};
