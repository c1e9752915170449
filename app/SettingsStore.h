#pragma once

#include "platform/DataProtection.h"

#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

// The program's memory between runs: a table from key to an ordered list of
// values, kept whole in one file in the state folder, protected for the
// current user. Nothing is saved implicitly; whoever changes the table saves
// it. Not thread-safe: the GUI thread owns it.
//
// When the key that protects the file cannot be had, or the file cannot be
// written, the store says so once, in a box through MessageBoxSeam, and the
// program goes on without its memory. A file it could not read for that reason is not replaced.
class SettingsStore {
public:
    // Marker for RemoveSetting and HasSetting: the key itself, with all its values.
    static const wxString AllValues;  // "_tsall_"

    // The box (before translation).
    static const wxString NotRememberedCaption;  // "Choices Not Remembered"
    static const wxString KeyringLockedText;
    static const wxString KeyDamagedText;
    static const wxString KeyFileRefusedText;  // %s: the key file's path
    static const wxString NoKeyText;
    static const wxString NotWrittenText;  // %s: the settings file's path

    using Table = std::map<wxString, std::vector<wxString>>;

    // The store of the settings file "tsfobbetsettings.txt" in the state folder.
    SettingsStore();
    // A store kept in the file at path.
    explicit SettingsStore(const wxString& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Replaces the table with the file's content. A missing file, or one this
    // user cannot unprotect, leaves the table empty; the box says why when
    // the key could not be had.
    void LoadSettings();
    // Replaces the file with the whole table. False (reported) when the file
    // could not be written, or the file that is there could not be read for
    // want of the key; the old file is then left as it was.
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
    void ShowKeyProblem(DataProtection::KeyProblem problem);
    // Once per store: later failures add nothing the user does not know.
    void ShowNotRemembered(const wxString& text);

    wxString m_path;
    Table m_table;
    // The file's key was not to be had when it was loaded.
    DataProtection::KeyProblem m_unreadFile = DataProtection::KeyProblem::None;
    bool m_problemShown = false;
};
