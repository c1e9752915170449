#pragma once

#include "ui/main/SearchHistory.h"

#include <functional>

class wxCommandEvent;
class wxSearchCtrl;
class wxToolBar;

// The search box on the toolbar, with the search history as its menu. Every
// change of the text searches; Enter also puts the text first in the
// history, unless the passwords are shown (the text may then hold part of
// one), the cancel button takes it out of the history and empties the box,
// and a text chosen from the history is searched for again.
class SearchBox {
public:
    // search runs the search for the box's text; passwordsShown tells
    // whether the passwords are shown.
    SearchBox(wxToolBar* toolbar, std::function<void()> search, std::function<bool()> passwordsShown);
    ~SearchBox();

    wxSearchCtrl* Control() const { return m_ctrl; }
    // Empties the box without searching; the history stays.
    void Clear();
    const SearchHistory& History() const { return m_history; }

private:
    void OnTextChanged(wxCommandEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnHistoryChosen(wxCommandEvent& event);
    // Binds (true) or unbinds (false) the handlers above.
    void Connect(bool connect);

    SearchHistory m_history;
    std::function<void()> m_search;
    std::function<bool()> m_passwordsShown;
    wxSearchCtrl* m_ctrl;
};
