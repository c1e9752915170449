/*
 * Moves the export window's choices to and from the settings store under six fixed keys. Load
 * fills in defaults for missing values and offers the two default files when locations are
 * remembered but none is stored. Save first removes every key, then writes back only what the
 * remember flags allow, so a choice switched off leaves nothing behind.
 */
#include "ui/export/ExportChoices.h"

#include "app/Diagnostics.h"
#include "app/SettingsStore.h"
#include "ui/export/ExportChecks.h"

const wxString ExportChoices::EncryptedType = wxS("enc");
const wxString ExportChoices::CsvType = wxS("csv");
const wxString ExportChoices::DefaultEncryptedName = wxS("tessarin_backup_tsn.xml");
const wxString ExportChoices::DefaultCsvName = wxS("tessarin_backup_tsn.csv");

namespace {

const wxString RememberPasswordKey = wxS("dbrememberexportpass");
const wxString RememberLocationKey = wxS("dbrememberexport");
const wxString PasswordKey = wxS("dbexportpass");
const wxString TypeKey = wxS("dbexporttype");
const wxString FilesKey = wxS("dbexportfiles");
const wxString SelectedKey = wxS("dbexportfilessel");

wxString SettingOr(const SettingsStore& store, const wxString& key, const wxString& fallback)
{
    const wxString value = store.GetSetting(key);
    // A stored empty value counts the same as a missing one.
    return value.empty() ? fallback : value;
}

const wxChar* Flag(bool value)
{
    return value ? wxS("1") : wxS("0");
}

}  // namespace

ExportChoices ExportChoices::Load(const SettingsStore& store, const wxString& documentsFolder)
{
    ExportChoices choices;
    // Anything other than "1" reads as off; when missing, the password flag is off and the
    // location flag on.
    choices.rememberPassword = SettingOr(store, RememberPasswordKey, wxS("0")) == wxS("1");
    choices.rememberLocation = SettingOr(store, RememberLocationKey, wxS("1")) == wxS("1");
    choices.type = SettingOr(store, TypeKey, EncryptedType);
    if (choices.rememberPassword)
        choices.password = store.GetSetting(PasswordKey);
    choices.files = store.GetSettingList(FilesKey);
    choices.selected = store.GetSetting(SelectedKey);

    if (choices.files.empty() && choices.rememberLocation) {
        // An unknown stored type selects no default file and is reported, but both defaults are
        // still offered.
        if (choices.type == EncryptedType || choices.type == CsvType)
            choices.selected = DefaultPath(documentsFolder, choices.type);
        else
            ReportError(false, wxString::Format(wxS("Invalid export type dbexporttype=%s"), choices.type));
        // Encrypted first, then CSV, whatever the type.
        choices.files.push_back(DefaultPath(documentsFolder, EncryptedType));
        choices.files.push_back(DefaultPath(documentsFolder, CsvType));
    }
    return choices;
}

bool ExportChoices::Save(SettingsStore& store) const
{
    // AllValues removes every stored value of a key, each entry of the file list included.
    for (const wxString& key : {RememberPasswordKey, RememberLocationKey, PasswordKey, TypeKey, FilesKey, SelectedKey})
        store.RemoveSetting(key, SettingsStore::AllValues);
    store.AddSetting(Flag(rememberPassword), RememberPasswordKey);
    store.AddSetting(Flag(rememberLocation), RememberLocationKey);
    if (rememberPassword)
        store.AddSetting(password, PasswordKey);
    if (rememberLocation) {
        // An empty type is not written, so the next Load falls back to the encrypted type.
        if (!type.empty())
            store.AddSetting(type, TypeKey);
        bool selectedListed = false;
        for (const wxString& file : files) {
            store.AddSetting(file, FilesKey);
            selectedListed = selectedListed || file == selected;
        }
        // selected is kept only when it matches a listed file exactly; otherwise the next Load
        // reads it as empty.
        if (selectedListed)
            store.AddSetting(selected, SelectedKey);
    }
    return store.SaveSettings();
}

wxString ExportChoices::DefaultPath(const wxString& folder, const wxString& type)
{
    wxString path = folder;
    // "/home/u" and "/home/u/" both give "/home/u/" plus the name; any type other than "csv" gets
    // the encrypted name.
    if (!path.EndsWith(wxS("/")))
        path += wxS('/');
    return path + (type == CsvType ? DefaultCsvName : DefaultEncryptedName);
}

std::vector<wxString> ExportChoices::WritableFiles() const
{
    std::vector<wxString> writable;
    for (const wxString& file : files) {
        // Only the file's folder is checked, not the file itself.
        if (ExportChecks::FolderExists(file))
            writable.push_back(file);
    }
    return writable;
}
