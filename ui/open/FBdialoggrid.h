#pragma once

#include <wx/dialog.h>

#include <array>

class wxButton;
class RefusedAnswerText;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// Layout of the grid dialog: four one-character masked cells under their
// coordinates. Connects the events to the empty handlers Dialoggrid overrides.
class FBdialoggrid : public wxDialog {
public:
    explicit FBdialoggrid(wxWindow* parent);

    wxStaticBitmap* picture = nullptr;
    wxStaticText* instructionText = nullptr;
    // Shown when the service refused the answer given before.
    RefusedAnswerText* refusedText = nullptr;
    wxStaticBitmap* icon = nullptr;
    std::array<wxStaticText*, 4> labels{};
    std::array<wxTextCtrl*, 4> cells{};
    wxButton* authenticateButton = nullptr;
    wxHyperlinkCtrl* lostDeviceLink = nullptr;

protected:
    virtual void OnCell1Text(wxCommandEvent&) {}
    virtual void OnCell2Text(wxCommandEvent&) {}
    virtual void OnCell3Text(wxCommandEvent&) {}
    virtual void OnCell4Text(wxCommandEvent&) {}
    virtual void OnAuthenticate(wxCommandEvent&) {}
    virtual void OnLostDevice(wxHyperlinkEvent&) {}
};
