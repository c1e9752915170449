#pragma once

#include <wx/string.h>

class wxPanel;
class wxTextCtrl;
struct Account;

// The notes of the selected site. The notes of a protected site wait behind
// the reprompt bar, while the passwords are hidden, until the user reveals
// them; they are kept only while they wait.
class NotesPane {
public:
    NotesPane(wxPanel* panel, wxTextCtrl* text, wxPanel* repromptBar);

    void Show(const Account& site, bool passwordsShown);
    // Shows no notes: the bar hidden, the text empty on its usual
    // background, and notes held back wiped.
    void Clear();
    // True while notes wait behind the bar.
    bool HoldsHidden() const;
    // Shows the notes the reprompt bar held back.
    void RevealHidden();
    // Takes the colours of the desktop theme, which has changed.
    void ApplyThemeColours();

private:
    void ShowOpen(const wxString& notes);
    // The empty field and the reprompt bar, for notes held back.
    void ShowHeldBack();

    wxPanel* m_panel;
    wxTextCtrl* m_text;
    wxPanel* m_repromptBar;
};
