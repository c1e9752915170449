/*
 * Keeps a per-user file in the XDG state folder that holds an installation id and a run count. The
 * id is made once, from the current seconds and a random number, and its count starts at 0.
 * UpdateUsageCookie then reads the file, splits it at the first "=", publishes the id and the
 * incremented count as properties, and writes the file back with the new count. Each failure is
 * reported through ReportError, and an early return leaves the properties at the last values set.
 */
#include "app/UsageCookie.h"

#include "app/Diagnostics.h"
#include "app/FileHelpers.h"
#include "app/Properties.h"
#include "platform/XdgPaths.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <random>
#include <string>

namespace {

const wxChar* const kCookieKey = wxS("trackingcookie");
const wxChar* const kRunsKey = wxS("trackingruns");
const int kRandomMaximum = 32767;

bool FileExists(const wxString& path)
{
    struct stat info {};
    return stat(path.utf8_string().c_str(), &info) == 0;
}

long SecondsForCookie()
{
    const std::time_t now = std::time(nullptr);
    // A clock before the epoch or past the 32-bit range gives -1, so the id then begins "-1_"
    // instead of the seconds.
    if (now < 0 || now > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<long>(now);
}

bool CreateCookieFile(const wxString& path)
{
    // A new file reads, for example, "1700_812=0": the id, then a count of 0, so the first update
    // turns it into 1.
    const wxString text = wxString::Format(wxS("%ld_%d=0"), SecondsForCookie(), RandomNumber());
    return WriteBufferToFile(text.utf8_string(), path);
}

// A run count is a whole decimal number that fits the number property.
bool ParseRuns(const wxString& text, int32_t& runs)
{
    long value = 0;
    // ToLong must consume the whole text, so a stray trailing character or newline after the
    // digits fails the parse.
    if (text.empty() || !text.ToLong(&value, 10))
        return false;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    runs = static_cast<int32_t>(value);
    return true;
}

}  // namespace

// The system's random source rather than the shared C generator, so that ids
// made at the same second do not collide and nothing else's sequence moves.
int RandomNumber()
{
    std::random_device source;
    return static_cast<int>(std::uniform_int_distribution<int>(0, kRandomMaximum)(source));
}

void UpdateUsageCookie(const wxString& name, Properties& properties)
{
    // Both properties are reset before any step can fail, so every early return below leaves ""
    // and 0 rather than stale values.
    properties.SetString(kCookieKey, wxString());
    properties.SetLong(kRunsKey, 0);
    const wxString folder = XdgPaths::StateFolder();
    // Without the private state folder there is nowhere the cookie belongs.
    if (folder.empty()) {
        ReportError(false, wxString::Format(wxS("Could not create cookie file filename=%s"), name));
        return;
    }
    const wxString path = folder + name;
    if (!FileExists(path) && !CreateCookieFile(path))
        ReportError(false, wxString::Format(wxS("Could not create cookie file filename=%s"), path));

    std::string bytes;
    if (!ReadFileToBuffer(path, bytes)) {
        ReportError(false, wxString::Format(wxS("Could not read cookie file filename=%s"), path));
        return;
    }
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    // With no "=" in the file, BeforeFirst yields the whole text as the id and AfterFirst yields
    // "", which ParseRuns rejects.
    const wxString cookie = text.BeforeFirst('=');
    properties.SetString(kCookieKey, cookie);

    int32_t runs = 0;
    if (!ParseRuns(text.AfterFirst('='), runs)) {
        ReportError(false, wxString::Format(wxS("Could not convert cookie numruns value filename=%s"), path));
        return;
    }
    // The count stops at the 32-bit maximum instead of wrapping to a negative number.
    if (runs < std::numeric_limits<int32_t>::max())
        ++runs;
    properties.SetLong(kRunsKey, runs);
    // The id is written back unchanged, so "1700_812=2" becomes "1700_812=3".
    const wxString updated = wxString::Format(wxS("%s=%ld"), cookie, static_cast<long>(runs));
    if (!WriteBufferToFile(updated.utf8_string(), path))
        ReportError(false, wxString::Format(wxS("Could not rewrite cookie file filename=%s"), path));
}
