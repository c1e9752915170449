/*
 * Sizes a window to the larger of a nominal size and its contents' need, per direction.
 */
#include "ui/common/WindowSizing.h"

#include <wx/sizer.h>
#include <wx/window.h>

#include <algorithm>

void WindowSizing::FitAtLeast(wxWindow& window, wxSizer* sizer, const wxSize& logicalSize)
{
    window.SetSizer(sizer);
    const wxSize fitting = sizer->ComputeFittingWindowSize(&window);
    const wxSize nominal = window.FromDIP(logicalSize);
    // At scale 2, logical 400 x 300 is 800 x 600; contents needing 850 x 500 give 850 x 600.
    window.SetSize(wxSize(std::max(nominal.x, fitting.x), std::max(nominal.y, fitting.y)));
    window.SetMinSize(fitting);
    window.Layout();
}
