#include "ui/common/FieldErrorDisplay.h"

#include <wx/colour.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

const wxColour ErrorBackground(0xFF, 0xFF, 0x00);
const wxColour PlainBackground(0xFF, 0xFF, 0xFF);

}  // namespace

FieldErrorDisplay::FieldErrorDisplay(wxWindow* field, wxStaticBitmap* icon, wxStaticText* text)
    : m_field(field), m_icon(icon), m_text(text)
{
}

void FieldErrorDisplay::Show(const wxString& text)
{
    m_text->SetLabel(text);
    m_icon->Show();
    m_text->Show();
    m_field->SetBackgroundColour(ErrorBackground);
    m_field->Refresh();
}

void FieldErrorDisplay::Clear()
{
    m_icon->Hide();
    m_text->Hide();
    m_field->SetBackgroundColour(PlainBackground);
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
