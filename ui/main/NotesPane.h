#pragma once

class wxPanel;
class wxTextCtrl;
struct Account;

// The notes of the selected site. The notes of a protected site wait behind
// the reprompt bar, while the passwords are hidden, until the user reveals
// them.
class NotesPane {
public:
    NotesPane(wxPanel* panel, wxTextCtrl* text, wxPanel* repromptBar);

    void Show(const Account& site, bool passwordsShown);
    void Clear();
    // Empty, the reprompt bar hidden, and the notes it held back wiped.
    void Forget();
    // Shows the notes the reprompt bar held back.
    void RevealHidden();

private:
    wxPanel* m_panel;
    wxTextCtrl* m_text;
    wxPanel* m_repromptBar;
};
