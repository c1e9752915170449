#pragma once

#include <wx/string.h>

#include <vector>

class wxMenu;

// The texts searched for, most recent first and at most ten, as the items of
// a menu. The settings keep them from one run to the next.
class SearchHistory {
public:
    SearchHistory();

    // The menu, which the search box takes over.
    wxMenu* Menu() const { return m_menu; }
    // The texts as typed, in the menu's order.
    const std::vector<wxString>& Texts() const { return m_texts; }
    // The text of the menu item with this id; nullptr for another id.
    const wxString* TextOfItem(int id) const;

    void Load();
    // Puts text first, once, drops the oldest text beyond ten and saves.
    void Record(const wxString& text);
    // Removes text when it is there, and saves.
    void Forget(const wxString& text);

private:
    void Insert(size_t position, const wxString& text);
    void Remove(size_t position);
    void RemoveText(const wxString& text);
    void Save() const;

    wxMenu* m_menu;
    std::vector<wxString> m_texts;
};
