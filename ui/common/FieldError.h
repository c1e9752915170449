#pragma once

#include <wx/bmpbndl.h>
#include <wx/string.h>

class wxStaticBitmap;
class wxStaticText;
class wxWindow;

// An error beside a form field: an error icon and a text under the field,
// which turns yellow, until the error is cleared (the field keeps its text).
class FieldError {
public:
    static void ShowFieldError(wxWindow* control, wxStaticBitmap* errorIcon, wxStaticText* errorText,
        const wxString& text);
    static void ClearFieldError(wxWindow* control, wxStaticBitmap* errorIcon, wxStaticText* errorText);

    // Whether the error beside a field is shown.
    static bool IsShown(const wxStaticText* errorText);

    // The 16 x 16 picture the error icons show.
    static wxBitmapBundle ErrorIcon();
};
