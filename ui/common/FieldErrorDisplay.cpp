/*
 * Holds one field with its error icon and text, so a form calls Show and Clear without passing
 * them again; unlike FieldError it also ties the text to the field for screen readers and takes
 * theme-aware colours.
 */
#include "ui/common/FieldErrorDisplay.h"

#include "ui/common/Accessible.h"

#include "ui/common/ThemeColours.h"

#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

const wxColour LightThemeError(0xFF, 0xFF, 0x00);

}  // namespace

FieldErrorDisplay::FieldErrorDisplay(wxWindow* field, wxStaticBitmap* icon, wxStaticText* text)
    : m_field(field), m_icon(icon), m_text(text)
{
    Accessible::Name(m_icon, _("Error"));
}

void FieldErrorDisplay::Show(const wxString& text)
{
    m_text->SetLabel(text);
    m_icon->Show();
    m_text->Show();
    // Linked only after the text is shown, since a hidden text is no description.
    Accessible::Describe(m_field, m_text);
    m_field->SetBackgroundColour(ThemeColours::Marked(LightThemeError));
    m_field->Refresh();
}

void FieldErrorDisplay::Clear()
{
    m_icon->Hide();
    m_text->Hide();
    Accessible::ClearDescription(m_field, m_text);
    m_field->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_field->Refresh();
}

bool FieldErrorDisplay::IsShown() const
{
    return m_text->IsShown();
}

wxString FieldErrorDisplay::Text() const
{
    return m_text->GetLabel();
}
