#pragma once

#include <wx/frame.h>

class wxGauge;
class wxPanel;
class wxStaticBitmap;

// Layout of the progress window: a captionless frame with the banner above a
// gauge in an unlabelled group. It floats on its parent, and its title (the
// program's name) is what window lists and screen readers show.
class FBframeprogress : public wxFrame {
public:
    explicit FBframeprogress(wxWindow* parent = nullptr);

protected:
    wxPanel* panel = nullptr;
    wxStaticBitmap* bitmap = nullptr;
    wxGauge* gauge = nullptr;
};
