#pragma once

#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

// The program's memory between runs: a table from key to an ordered list of
// values, kept whole in one file in the state folder, protected for the
// current user. Nothing is saved implicitly; whoever changes the table saves
// it. Not thread-safe: the GUI thread owns it.
class SettingsStore {
public:
    // Marker for RemoveSetting and HasSetting: the key itself, with all its values.
    static const wxString AllValues;  // "_tsall_"

    using Table = std::map<wxString, std::vector<wxString>>;

    // The store of the settings file "tsfobbetsettings.txt" in the state folder.
    SettingsStore();
    // A store kept in the file at path.
    explicit SettingsStore(const wxString& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Replaces the table with the file's content. A missing file, or one this
    // user cannot unprotect, leaves the table empty without a report.
    void LoadSettings();
    // Replaces the file with the whole table. False (reported) when the file
    // could not be written; the old file is then left as it was.
    bool SaveSettings();

    // Appends value to key's list, creating the key when missing.
    void AddSetting(const wxString& value, const wxString& key);
    // Removes every entry equal to value, or the key itself for AllValues.
    void RemoveSetting(const wxString& key, const wxString& value);
    // Whether key holds value; for AllValues, whether the key exists.
    bool HasSetting(const wxString& key, const wxString& value) const;
    // A copy of key's list; empty when the key is missing.
    std::vector<wxString> GetSettingList(const wxString& key) const;
    // The first value of key; empty when missing or the list is empty.
    wxString GetSetting(const wxString& key) const;

    // The plain file content: per key in order, the key, "_TSSEP_" and a value
    // for each value, then "_TSNL_" and a line feed; UTF-8.
    static std::string ToText(const Table& table);
    // Replaces table with such text. A repeated key gathers the values of all
    // its records; text after the last record end is ignored. Text that is not
    // UTF-8 gives an empty table and false.
    static bool FromText(const std::string& text, Table& table);

    const wxString& Path() const { return m_path; }

private:
    void Wipe();

    wxString m_path;
    Table m_table;
};
