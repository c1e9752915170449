/*
 * Checks the export window's inputs before a write: the master password against the key the open
 * vault was opened with, and the output path against the file system. The error getters return an
 * empty string on success and the translated text otherwise, so a caller can show the result
 * beside a field as it is. The path checks stat the UTF-8 form of the path.
 */
#include "ui/export/ExportChecks.h"

#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"

#include <wx/translation.h>

#include <string>
#include <sys/stat.h>

const wxString ExportChecks::EmptyPasswordText = wxS("Please enter your Tessarin master password");
const wxString ExportChecks::WrongPasswordText = wxS("The password entered is not your Tessarin master password.");
const wxString ExportChecks::InvalidLocationText = wxS("Please specify a valid output data file");
const wxString ExportChecks::ReplaceCaption = wxS("Replace Existing File?");
const wxString ExportChecks::ReplaceFormat =
    wxS("The file %s already exists.\nAre you sure you would like to replace it?");

namespace {

bool IsFolder(const wxString& path)
{
    struct stat info;
    // A path that cannot be stat-ed counts as no folder.
    return stat(path.utf8_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder part of path: everything before its last "/", "/" itself for a
// file in the root; empty when path names no folder.
wxString FolderOf(const wxString& path)
{
    const size_t slash = path.rfind(wxS('/'));
    if (slash == wxString::npos)
        return wxString();
    // "/a/b.csv" gives "/a", "/b.csv" gives "/" and "b.csv" gives an empty string.
    return slash == 0 ? wxString(wxS("/")) : path.Left(slash);
}

}  // namespace

wxString ExportChecks::PasswordError(const wxString& password, const wxString& email, const wxString& keyhex)
{
    if (password.empty())
        return wxGetTranslation(EmptyPasswordText);
    wxString derived = DeriveKeyHex(email, password);
    // An empty keyhex never matches, so without a known key every password is reported wrong.
    const bool same = !keyhex.empty() && ConstantTimeEqual(derived, keyhex);
    // The derived key is overwritten before returning, whatever the result.
    for (wxString::iterator c = derived.begin(); c != derived.end(); ++c)
        *c = wxS('0');
    return same ? wxString() : wxGetTranslation(WrongPasswordText);
}

wxString ExportChecks::LocationError(const wxString& path)
{
    return FolderExists(path) ? wxString() : wxGetTranslation(InvalidLocationText);
}

bool ExportChecks::FolderExists(const wxString& path)
{
    const wxString folder = FolderOf(path);
    // A trailing "/" names a folder, not a file: "/home/u/" has folder "/home/u" but fails here.
    return !folder.empty() && !path.EndsWith(wxS("/")) && IsFolder(folder);
}

wxString ExportChecks::WithExtension(const wxString& path, Type type)
{
    const wxString lower = type == Type::Encrypted ? wxString(wxS(".xml")) : wxString(wxS(".csv"));
    // For ".xml" this gives ".Xml"; a mixed form such as "data.xMl" matches none of the three and
    // becomes "data.xMl.xml".
    const wxString capitalised = wxS(".") + lower.Mid(1, 1).Upper() + lower.Mid(2);
    for (const wxString& accepted : {lower, lower.Upper(), capitalised}) {
        if (path.EndsWith(accepted))
            return path;
    }
    return path + lower;
}

bool ExportChecks::FileExists(const wxString& path)
{
    struct stat info;
    return !path.empty() && stat(path.utf8_str(), &info) == 0;
}

wxString ExportChecks::ReplaceQuestion(const wxString& path)
{
    return wxString::Format(wxGetTranslation(ReplaceFormat), path.AfterLast(wxS('/')));
}

bool ExportChecks::ConstantTimeEqual(const wxString& a, const wxString& b)
{
    std::string left = a.utf8_string();
    std::string right = b.utf8_string();
    // A length mismatch marks the strings unequal up front, yet the loop still runs over the
    // shorter length, so the time depends on the lengths alone.
    unsigned char difference = left.size() == right.size() ? 0 : 1;
    const size_t length = left.size() < right.size() ? left.size() : right.size();
    for (size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    SecureWipe(left);
    SecureWipe(right);
    return difference == 0;
}
