#pragma once

#include <wx/string.h>

// What the export window checks before it writes, and the rules it applies
// to the output path.
class ExportChecks {
public:
    enum class Type { Encrypted, Csv };

    // Error texts beside the fields, and the replace question (before
    // translation).
    static const wxString EmptyPasswordText;  // "Please enter your Tessarin master password"
    static const wxString WrongPasswordText;  // "The password entered is not your Tessarin master password."
    static const wxString InvalidLocationText;  // "Please specify a valid output data file"
    static const wxString ReplaceCaption;  // "Replace Existing File?"
    static const wxString ReplaceFormat;  // "The file %s already exists.\n..."

    // Empty when password, with email, derives keyhex: the key the open vault
    // was opened with. Letter case counts; the keys are compared in constant
    // time.
    static wxString PasswordError(const wxString& password, const wxString& email, const wxString& keyhex);

    // Empty when path names a file in a folder that exists.
    static wxString LocationError(const wxString& path);
    // Whether path names a file (not a folder) in a folder that exists.
    static bool FolderExists(const wxString& path);

    // path with ".xml" (encrypted) or ".csv" appended, unless it already ends
    // in the lower-case, upper-case or capitalised form of that extension.
    static wxString WithExtension(const wxString& path, Type type);

    // Whether something already stands at path, and the question that asks
    // before it is replaced (the file's name without its folder).
    static bool FileExists(const wxString& path);
    static wxString ReplaceQuestion(const wxString& path);

    // Equal length and bytes, in a time that does not depend on where they
    // first differ.
    static bool ConstantTimeEqual(const wxString& a, const wxString& b);
};
