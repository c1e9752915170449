#pragma once

#include <wx/gdicmn.h>

class wxSizer;
class wxWindow;

// Sizes of windows whose texts may need more room than their nominal size.
class WindowSizing {
public:
    // Gives window the sizer, then a size of at least logicalSize (in
    // logical pixels), larger where the sizer's contents need it; the
    // contents' own needs become the window's minimum size.
    static void FitAtLeast(wxWindow& window, wxSizer* sizer, const wxSize& logicalSize);
};
