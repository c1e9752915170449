#pragma once

#include <wx/string.h>

#include <vector>

class SettingsStore;

// The export window's choices as the settings store remembers them between
// uses: the two remember boxes, the password (only while it is to be
// remembered), the export type and the output files with the one selected.
struct ExportChoices {
    static const wxString EncryptedType;  // "enc"
    static const wxString CsvType;  // "csv"
    // The default output files in the user's documents folder.
    static const wxString DefaultEncryptedName;  // "tessarin_backup_tsn.xml"
    static const wxString DefaultCsvName;  // "tessarin_backup_tsn.csv"

    bool rememberPassword = false;
    bool rememberLocation = true;
    wxString password;
    // "enc", "csv", or whatever else the store held; empty when none is
    // chosen.
    wxString type = EncryptedType;
    std::vector<wxString> files;
    wxString selected;

    // The remembered choices. When no file is remembered and locations are,
    // the two default files in documentsFolder are offered, the one of the
    // remembered type selected.
    static ExportChoices Load(const SettingsStore& store, const wxString& documentsFolder);

    // Replaces what the store remembers with these choices and saves it:
    // the password only with rememberPassword; type, files and selected
    // (when it is one of the files) only with rememberLocation. False when
    // the store could not be saved.
    bool Save(SettingsStore& store) const;

    // The default file of a type ("enc" or "csv") in folder.
    static wxString DefaultPath(const wxString& folder, const wxString& type);

    // The files whose folder exists, in order: the others cannot be written
    // to and are not offered.
    std::vector<wxString> WritableFiles() const;
};
