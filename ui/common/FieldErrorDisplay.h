#pragma once

#include <wx/string.h>

class wxStaticBitmap;
class wxStaticText;
class wxWindow;

// An error shown beside a form field: an error icon and a text below the
// field, and the field itself marked yellow (ThemeColours). The form clears it when the
// field gains focus; the field's content is never touched. The three
// controls belong to the form's layout.
class FieldErrorDisplay {
public:
    FieldErrorDisplay(wxWindow* field, wxStaticBitmap* icon, wxStaticText* text);

    void Show(const wxString& text);
    void Clear();
    bool IsShown() const;

    wxWindow* Field() const { return m_field; }
    wxString Text() const;

private:
    wxWindow* m_field;
    wxStaticBitmap* m_icon;
    wxStaticText* m_text;
};
