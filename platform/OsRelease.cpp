/*
 * Builds a one-line description of the system. Describe takes the pretty name from the first
 * os-release file that can be read and joins it with the kernel name and release from uname.
 * Fields turns KEY=value lines into a map and skips blank lines, comments and lines without an
 * equals sign. Unquote strips the value's quoting, and Join drops the empty parts.
 */
#include "platform/OsRelease.h"

#include "platform/FileDescriptor.h"

#include <sys/utsname.h>

#include <map>

namespace {

const size_t kMaxOsReleaseSize = 64 * 1024;
const char* const kOsReleaseFiles[] = {"/etc/os-release", "/usr/lib/os-release"};

// A value is shell-like: unquoted, in single quotes taken literally, or in
// double quotes where a backslash escapes the next character.
std::string Unquote(const std::string& raw)
{
    // Text in single quotes is taken as it stands, backslashes included.
    if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'')
        return raw.substr(1, raw.size() - 2);
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
        return raw;
    std::string value;
    for (size_t i = 1; i + 1 < raw.size(); ++i) {
        // The i + 2 test keeps a backslash that sits just before the closing quote as itself; e.g.
        // "a\"b" gives a"b.
        if (raw[i] == '\\' && i + 2 < raw.size())
            ++i;
        value.push_back(raw[i]);
    }
    return value;
}

std::map<std::string, std::string> Fields(const std::string& text)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        // A repeated key keeps its last value. Keys are not trimmed, so "NAME =x" is stored under
        // "NAME ".
        fields[line.substr(0, equals)] = Unquote(line.substr(equals + 1));
    }
    return fields;
}

}  // namespace

wxString OsRelease::PrettyName(const std::string& osReleaseText)
{
    const std::map<std::string, std::string> fields = Fields(osReleaseText);
    const auto pretty = fields.find("PRETTY_NAME");
    // An empty PRETTY_NAME counts as absent; e.g. NAME=Foo with VERSION=2 then gives "Foo 2".
    if (pretty != fields.end() && !pretty->second.empty())
        return wxString::FromUTF8(pretty->second);
    const auto name = fields.find("NAME");
    const auto version = fields.find("VERSION");
    return Join(name == fields.end() ? wxString() : wxString::FromUTF8(name->second),
        version == fields.end() ? wxString() : wxString::FromUTF8(version->second), wxString());
}

wxString OsRelease::Join(const wxString& kernelName, const wxString& prettyName, const wxString& kernelRelease)
{
    wxString joined;
    for (const wxString& part : {kernelName, prettyName, kernelRelease}) {
        if (part.empty())
            continue;
        if (!joined.empty())
            joined += wxS(" ");
        joined += part;
    }
    return joined;
}

wxString OsRelease::Describe()
{
    wxString prettyName;
    for (const char* path : kOsReleaseFiles) {
        std::string text;
        // The first file that can be read wins, even when no name comes out of it.
        if (FileDescriptor::ReadRegularFile(path, kMaxOsReleaseSize, text)) {
            prettyName = PrettyName(text);
            break;
        }
    }
    utsname names{};
    // When uname fails, only the distribution name is returned, and it may be empty.
    if (uname(&names) != 0)
        return Join(wxString(), prettyName, wxString());
    return Join(wxString::FromUTF8(names.sysname), prettyName, wxString::FromUTF8(names.release));
}
