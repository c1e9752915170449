/*
 * Holds a map from key to a list of strings and stores it as one protected file. LoadSettings
 * reads the file, has DataProtection unprotect it, and parses the UTF-8 text with FromText.
 * SaveSettings runs the reverse: ToText, Protect, then write. A key problem met while loading is
 * remembered in m_unreadFile, and it blocks every later save so that the unread file is not
 * overwritten. Buffers that held plain text are zeroed before they are released, and at most one
 * warning box is shown per store.
 */
#include "app/SettingsStore.h"

#include "app/Diagnostics.h"
#include "app/FileHelpers.h"
#include "app/MessageBoxSeam.h"
#include "platform/ProtectionKeyFile.h"
#include "platform/XdgPaths.h"

#include <wx/strconv.h>
#include <wx/translation.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

const wxString SettingsStore::AllValues = wxS("_tsall_");
const wxString SettingsStore::NotRememberedCaption = wxS("Choices Not Remembered");
const wxString SettingsStore::KeyringLockedText =
    wxS("Fobbet cannot remember your choices this time: the keyring that keeps the key to your saved settings is "
        "locked.\nUnlock the keyring when it asks, or before starting Fobbet, and your choices are remembered again.");
const wxString SettingsStore::KeyDamagedText =
    wxS("Fobbet cannot remember your choices this time: the key that protects your saved settings is damaged.\nIt "
        "was left as it is: restore the keyring item \"Fobbet data protection key\" or the key file from a backup.");
const wxString SettingsStore::KeyFileRefusedText =
    wxS("Fobbet cannot remember your choices this time: the key that protects your saved settings is kept in %s, "
        "which is not a plain file of yours with mode 0600, so it is not used.");
const wxString SettingsStore::NoKeyText =
    wxS("Fobbet cannot remember your choices this time: no key to protect your saved settings could be made.");
const wxString SettingsStore::NotWrittenText =
    wxS("Fobbet cannot remember your choices this time: the settings file %s could not be written.");

namespace {

// The length constants must match the 7-character markers, or the parsers would step into or past
// the text.
const char* const kSeparator = "_TSSEP_";
const size_t kSeparatorLength = 7;
const char* const kRecordEnd = "_TSNL_\n";
const size_t kRecordEndLength = 7;
const wxChar* const kFileName = wxS("tsfobbetsettings.txt");

// The table holds remembered passwords: buffers of its text are cleared
// before they are released.
void WipeBytes(std::string& bytes)
{
    std::fill(bytes.begin(), bytes.end(), '\0');
    bytes.clear();
    bytes.shrink_to_fit();
}

void WipeText(wxString& text)
{
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = wxUniChar(0);
    text.clear();
}

bool FileMissing(const wxString& path)
{
    struct stat info {};
    // Only "no such entry" errors count as missing; any other stat failure goes on to the read,
    // which then succeeds or fails on its own.
    return stat(path.utf8_string().c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

wxString DefaultPath()
{
    const wxString folder = XdgPaths::StateFolder();
    // An empty state folder leaves the path empty, which LoadSettings treats as nothing to load
    // and SaveSettings reports.
    return folder.empty() ? wxString() : folder + kFileName;
}

using KeyProblem = DataProtection::KeyProblem;

// A key problem that fixing the key undoes: the file it keeps from being
// read still holds the user's choices.
bool KeepsFileUnread(KeyProblem problem)
{
    // NoKey is left out of this set, so m_unreadFile stays None after it and a later save proceeds
    // and replaces the file.
    return problem == KeyProblem::KeyringLocked || problem == KeyProblem::KeyDamaged ||
        problem == KeyProblem::KeyFileRefused;
}

wxString KeyProblemText(KeyProblem problem)
{
    switch (problem) {
    case KeyProblem::KeyringLocked:
        return wxGetTranslation(SettingsStore::KeyringLockedText);
    case KeyProblem::KeyDamaged:
        return wxGetTranslation(SettingsStore::KeyDamagedText);
    case KeyProblem::KeyFileRefused:
        return wxString::Format(
            wxGetTranslation(SettingsStore::KeyFileRefusedText), wxString::FromUTF8(ProtectionKeyFile::Path()));
    case KeyProblem::NoKey:
        return wxGetTranslation(SettingsStore::NoKeyText);
    case KeyProblem::None:
        break;
    }
    return wxString();
}

bool IsUtf8(const std::string& bytes)
{
    // ToWChar with a null buffer only measures the conversion, returning wxCONV_FAILED on any
    // invalid sequence.
    return bytes.empty() || wxConvUTF8.ToWChar(nullptr, 0, bytes.data(), bytes.size()) != wxCONV_FAILED;
}

wxString Decode(const std::string& bytes, size_t start, size_t end)
{
    return wxString::FromUTF8(bytes.data() + start, end - start);
}

// A record is its key followed by "_TSSEP_" and a value for each value. With
// one more separator at its end, every token ends at a separator.
void ReadRecord(std::string record, SettingsStore::Table& table)
{
    // For example, "k_TSSEP_a_TSSEP_b" becomes "k_TSSEP_a_TSSEP_b_TSSEP_", giving key "k" and
    // values "a" and "b". A bare "k" gives key "k" with an empty list.
    record += kSeparator;
    size_t separator = record.find(kSeparator);
    // operator[] appends to an existing key's list, which is how a repeated key gathers values
    // from several records.
    std::vector<wxString>& values = table[Decode(record, 0, separator)];
    for (size_t start = separator + kSeparatorLength; (separator = record.find(kSeparator, start)) != std::string::npos;
         start = separator + kSeparatorLength)
        values.push_back(Decode(record, start, separator));
    WipeBytes(record);
}

}  // namespace

SettingsStore::SettingsStore() : m_path(DefaultPath())
{
}

SettingsStore::SettingsStore(const wxString& path) : m_path(path)
{
}

SettingsStore::~SettingsStore()
{
    Wipe();
}

void SettingsStore::Wipe()
{
    for (auto& entry : m_table) {
        for (wxString& value : entry.second)
            WipeText(value);
    }
    m_table.clear();
}

void SettingsStore::LoadSettings()
{
    // Clearing both the table and the key problem first means a failed load keeps no values, and
    // no save block, from an earlier load.
    Wipe();
    m_unreadFile = KeyProblem::None;
    if (m_path.empty() || FileMissing(m_path))
        return;
    std::string blob;
    if (!ReadFileToBuffer(m_path, blob))
        return;
    std::string plain;
    KeyProblem problem = KeyProblem::None;
    if (!DataProtection::Unprotect(blob, plain, problem)) {
        // Only the problems in KeepsFileUnread block later saves; other failures just leave the
        // table empty.
        if (KeepsFileUnread(problem)) {
            m_unreadFile = problem;
            ShowKeyProblem(problem);
        }
        return;
    }
    // FromText's result is not checked: text that is not UTF-8 leaves the table empty, the same as
    // a failed unprotect.
    FromText(plain, m_table);
    WipeBytes(plain);
}

bool SettingsStore::SaveSettings()
{
    if (m_path.empty()) {
        ReportError(false, wxS("SaveSettings() : no folder for the settings file"));
        return false;
    }
    // A file that could not be unlocked may still hold the user's choices, so saving is refused
    // until a load succeeds.
    if (m_unreadFile != KeyProblem::None) {
        ReportError(
            false, wxS("SaveSettings() : the settings file was not read for want of its key; kept path=") + m_path);
        ShowKeyProblem(m_unreadFile);
        return false;
    }
    std::string plain = ToText(m_table);
    std::string blob;
    KeyProblem problem = KeyProblem::None;
    const bool isProtected = DataProtection::Protect(plain, blob, problem);
    // Zeroed right after Protect, whether or not it succeeded.
    WipeBytes(plain);
    if (!isProtected) {
        ReportError(false, wxS("SaveSettings() : could not protect the settings path=") + m_path);
        ShowKeyProblem(problem);
        return false;
    }
    if (WriteBufferToFile(blob, m_path))
        return true;
    ShowNotRemembered(wxString::Format(wxGetTranslation(NotWrittenText), m_path));
    return false;
}

void SettingsStore::ShowKeyProblem(KeyProblem problem)
{
    ShowNotRemembered(KeyProblemText(problem));
}

void SettingsStore::ShowNotRemembered(const wxString& text)
{
    // m_problemShown is never cleared, so a store shows at most one box in its life. An empty
    // text, as KeyProblem::None gives, shows nothing and does not use up that one box.
    if (m_problemShown || text.empty())
        return;
    m_problemShown = true;
    MessageBoxSeam::Show(wxGetTranslation(NotRememberedCaption), text, MessageIcon::Warning);
}

// The argument order is value before key, unlike the other members.
void SettingsStore::AddSetting(const wxString& value, const wxString& key)
{
    m_table[key].push_back(value);
}

void SettingsStore::RemoveSetting(const wxString& key, const wxString& value)
{
    const auto entry = m_table.find(key);
    if (entry == m_table.end())
        return;
    std::vector<wxString>& values = entry->second;
    if (value == AllValues) {
        for (wxString& old : values)
            WipeText(old);
        m_table.erase(entry);
        return;
    }
    // Removes every equal value; the key stays even when its list becomes empty, so HasSetting
    // with AllValues still finds it.
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

bool SettingsStore::HasSetting(const wxString& key, const wxString& value) const
{
    const auto entry = m_table.find(key);
    if (entry == m_table.end())
        return false;
    // Asks only whether the key exists, which is true even for an empty list.
    if (value == AllValues)
        return true;
    const std::vector<wxString>& values = entry->second;
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::vector<wxString> SettingsStore::GetSettingList(const wxString& key) const
{
    const auto entry = m_table.find(key);
    return entry == m_table.end() ? std::vector<wxString>() : entry->second;
}

wxString SettingsStore::GetSetting(const wxString& key) const
{
    const auto entry = m_table.find(key);
    if (entry == m_table.end() || entry->second.empty())
        return wxString();
    return entry->second.front();
}

std::string SettingsStore::ToText(const Table& table)
{
    std::string text;
    for (const auto& entry : table) {
        text += entry.first.utf8_string();
        for (const wxString& value : entry.second) {
            std::string bytes = value.utf8_string();
            text += kSeparator;
            text += bytes;
            WipeBytes(bytes);
        }
        // A key with no values is written as just the key and the record end.
        text += kRecordEnd;
    }
    return text;
}

bool SettingsStore::FromText(const std::string& text, Table& table)
{
    table.clear();
    if (!IsUtf8(text))
        return false;
    size_t start = 0;
    // Record ends are searched for across the whole text, so text after the last one is never
    // visited.
    for (size_t end = text.find(kRecordEnd); end != std::string::npos; end = text.find(kRecordEnd, start)) {
        ReadRecord(text.substr(start, end - start), table);
        start = end + kRecordEndLength;
    }
    return true;
}
