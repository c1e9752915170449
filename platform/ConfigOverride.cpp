/*
 * Reads one key from the top section of override files in the user and system configuration
 * folders. Files lists the candidate paths from XdgPaths, and Read queries each in turn and keeps
 * the non-empty values. ReadValue loads a file under a size cap, drops a leading byte order mark
 * and checks that the text converts from UTF-8. It then scans the key=value lines.
 */
#include "platform/ConfigOverride.h"

#include "platform/FileDescriptor.h"
#include "platform/XdgPaths.h"

#include <algorithm>
#include <string>

namespace {

const wxChar* const kFileBelowFolder = wxS("/Tessarin/Tessarin.conf");
const size_t kMaxFileSize = 64 * 1024;
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return text;
}

std::string Trim(const std::string& text)
{
    const char* const blanks = " \t\r";
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return std::string();
    // For example, " a=b \r" gives "a=b". The carriage return counts as a blank, so files with
    // CRLF line ends work.
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

}  // namespace

std::vector<wxString> ConfigOverride::Files()
{
    std::vector<wxString> files;
    const wxString userFolder = XdgPaths::ConfigHome();
    // An empty user folder is skipped, rather than producing a path at the root of the file
    // system.
    if (!userFolder.empty())
        files.push_back(userFolder + kFileBelowFolder);
    for (const wxString& folder : XdgPaths::ConfigDirs())
        files.push_back(folder + kFileBelowFolder);
    return files;
}

std::vector<wxString> ConfigOverride::Read(const wxString& key)
{
    std::vector<wxString> values;
    for (const wxString& path : Files()) {
        wxString value;
        if (ReadValue(path, key, value) && !value.empty())
            values.push_back(value);
    }
    return values;
}

bool ConfigOverride::ReadValue(const wxString& path, const wxString& key, wxString& value)
{
    value.clear();
    std::string bytes;
    if (!FileDescriptor::ReadRegularFile(path.utf8_string(), kMaxFileSize, bytes) || bytes.empty())
        return false;
    if (bytes.compare(0, 3, kUtf8ByteOrderMark) == 0)
        bytes.erase(0, 3);
    // An empty conversion of non-empty bytes is taken to mean the file is not valid UTF-8.
    if (wxString::FromUTF8(bytes.data(), bytes.size()).empty())
        return false;

    const std::string wanted = LowerAscii(key.utf8_string());
    bool found = false;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = Trim(bytes.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        // Only the lines before the first group belong to the file's top.
        if (line[0] == '[')
            break;
        const size_t equals = line.find('=');
        if (equals == std::string::npos || LowerAscii(Trim(line.substr(0, equals))) != wanted)
            continue;
        const std::string text = Trim(line.substr(equals + 1));
        value = wxString::FromUTF8(text.data(), text.size());
        // There is no break here, so a later line with the same key replaces an earlier one.
        found = true;
    }
    return found;
}
