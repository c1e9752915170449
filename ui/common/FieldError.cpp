/*
 * Marks a form field as in error through stateless helpers: the caller passes the field, icon and
 * text on each call; showing reveals icon and text and colours the field, clearing hides them and
 * restores white, and both lay out the text's parent again.
 */
#include "ui/common/FieldError.h"

#include "ui/common/Icons.h"

#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

const wxColour ErrorBackground(wxS("#FFFF00"));
const wxColour PlainBackground(wxS("#FFFFFF"));

// The icon and text appear or vanish under the field: the form's layout
// makes room for them or closes the gap.
void Relayout(wxWindow* errorText)
{
    if (wxWindow* parent = errorText->GetParent())
        parent->Layout();
}

}  // namespace

void FieldError::ShowFieldError(wxWindow* control, wxStaticBitmap* errorIcon, wxStaticText* errorText,
    const wxString& text)
{
    errorText->SetLabel(text);
    errorIcon->Show();
    errorText->Show();
    control->SetBackgroundColour(ErrorBackground);
    control->Refresh();
    Relayout(errorText);
}

void FieldError::ClearFieldError(wxWindow* control, wxStaticBitmap* errorIcon, wxStaticText* errorText)
{
    // Read before hiding: clearing an error that was never shown changes no layout, so the form is
    // not laid out for nothing.
    const bool wasShown = errorText->IsShown();
    errorIcon->Hide();
    errorText->Hide();
    control->SetBackgroundColour(PlainBackground);
    control->Refresh();
    if (wasShown)
        Relayout(errorText);
}

bool FieldError::IsShown(const wxStaticText* errorText)
{
    return errorText->IsShown();
}

wxBitmapBundle FieldError::ErrorIcon()
{
    return Icons::Art(wxART_ERROR, wxART_MENU);
}
