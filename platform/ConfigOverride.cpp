#include "platform/ConfigOverride.h"

#include "platform/FileDescriptor.h"
#include "platform/XdgPaths.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

namespace {

const wxChar* const kFileBelowFolder = wxS("/Tessarin/Tessarin.conf");
const size_t kMaxFileSize = 64 * 1024;
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

std::vector<wxString> ConfigOverride::Files()
{
    std::vector<wxString> files;
    const wxString userFolder = XdgPaths::ConfigHome();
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
    // The parser's complaints about malformed lines would go to stderr; a
    // bad line simply contributes nothing.
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxFileConfig config(stream, wxConvUTF8);
    // "$HOME" and the like in a value are kept as written.
    config.SetExpandEnvVars(false);
    config.SetPath(wxS("/"));
    if (!config.HasEntry(key) || !config.Read(key, &value))
        return false;
    value.Trim(true).Trim(false);
    return true;
}
