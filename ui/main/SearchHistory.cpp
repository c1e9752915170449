/*
 * Keeps the history texts and the items of its menu in the same order, position for position. A
 * menu item's position is therefore the index of its text. Every change goes through Insert and
 * Remove, which change both together. Record and Forget rewrite the whole list in the settings
 * under one key; Load reads back at most Limit texts.
 */
#include "ui/main/SearchHistory.h"

#include "app/SettingsStore.h"
#include "ui/app/App.h"

#include <wx/menu.h>

#include <algorithm>

namespace {

// Caps both the texts loaded and the texts kept after Record.
constexpr size_t Limit = 10;
const wxString SettingsKey = wxS("dbsearchhistory");

}  // namespace

SearchHistory::SearchHistory() : m_menu(new wxMenu)
{
}

const wxString* SearchHistory::TextOfItem(int id) const
{
    size_t position = 0;
    for (const wxMenuItem* item : m_menu->GetMenuItems()) {
        // The item's position in the menu is the index of its text.
        if (item->GetId() == id && position < m_texts.size())
            return &m_texts[position];
        ++position;
    }
    return nullptr;
}

void SearchHistory::Load()
{
    App& app = TheApp();
    // Without a settings store no history is loaded.
    if (!app.settings)
        return;
    for (const wxString& text : app.settings->GetSettingList(SettingsKey)) {
        if (m_texts.size() >= Limit)
            break;
        // Appending keeps the saved order, most recent first.
        Insert(m_texts.size(), text);
    }
}

void SearchHistory::Record(const wxString& text)
{
    RemoveText(text);
    // Removing an earlier copy first keeps each text once. A new text joining ten drops the one at
    // position 9 before going in at position 0.
    if (m_texts.size() >= Limit)
        Remove(Limit - 1);
    Insert(0, text);
    Save();
}

void SearchHistory::Forget(const wxString& text)
{
    RemoveText(text);
    Save();
}

// A menu label shows '&' as a mnemonic mark and takes what follows a tab
// for an accelerator, so the label escapes the one and replaces the other;
// the texts themselves are kept apart, exactly as typed.
void SearchHistory::Insert(size_t position, const wxString& text)
{
    wxString label = text;
    label.Replace(wxS("&"), wxS("&&"));
    label.Replace(wxS("\t"), wxS(" "));
    m_menu->Insert(position, wxID_ANY, label, wxString::Format(_("Case insensitive search for %s"), text));
    m_texts.insert(m_texts.begin() + static_cast<std::ptrdiff_t>(position), text);
}

void SearchHistory::Remove(size_t position)
{
    // Destroy deletes the menu item as well as taking it out of the menu.
    m_menu->Destroy(m_menu->FindItemByPosition(position));
    m_texts.erase(m_texts.begin() + static_cast<std::ptrdiff_t>(position));
}

void SearchHistory::RemoveText(const wxString& text)
{
    const auto same = std::find(m_texts.begin(), m_texts.end(), text);
    if (same != m_texts.end())
        Remove(static_cast<size_t>(same - m_texts.begin()));
}

void SearchHistory::Save() const
{
    SettingsStore& settings = *TheApp().settings;
    // Every old value is removed, then the texts are added in the menu's order, so the saved list
    // matches it exactly.
    settings.RemoveSetting(SettingsKey, SettingsStore::AllValues);
    for (const wxString& text : m_texts)
        settings.AddSetting(text, SettingsKey);
    settings.SaveSettings();
}
