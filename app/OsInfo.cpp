/*
 * Classifies a Windows system from its version fields into a number code and builds the name that
 * reports carry. OsCode picks the code from the platform id and the major and minor versions, and
 * hands the build number to the 95 and 98 helpers. WindowsDescription turns that code into a name,
 * adding service-pack, suite, product-type and edition details. GetOsDescription prefers the
 * platform's own description, which only the default constructor fills; otherwise it uses the
 * Windows name, with " MediaCenter" appended when that flag is set.
 */
#include "app/OsInfo.h"

#include "platform/OsRelease.h"

#include <algorithm>
#include <initializer_list>

namespace {

const uint32_t kPlatformWindows9x = 1;
const uint32_t kPlatformWindowsNt = 2;
const uint32_t kPlatformWindowsCe = 3;
const uint8_t kProductWorkstation = 1;
const uint16_t kSuitePersonal = 0x200;
const size_t kServicePackSearchLength = 128;

// Indexed directly by the edition number, with index 0 for the unknown product; ProductName
// returns empty from index 29 up.
const wxChar* const kProductNames[] = {
    wxS("An unknown product"),
    wxS("Ultimate Edition"),
    wxS("Home Basic Edition"),
    wxS("Home Premium Edition"),
    wxS("Enterprise Edition"),
    wxS("Home Basic Edition"),
    wxS("Business Edition"),
    wxS("Server Standard Edition (full installation)"),
    wxS("Server Datacenter Edition (full installation)"),
    wxS("Small Business Server"),
    wxS("Server Enterprise Edition (full installation)"),
    wxS("Starter Edition"),
    wxS("Server Datacenter Edition (core installation)"),
    wxS("Server Standard Edition (core installation)"),
    wxS("Server Enterprise Edition (core installation)"),
    wxS("Server Enterprise Edition for Itanium-based Systems"),
    wxS("Business Edition"),
    wxS("Web Server Edition"),
    wxS("Cluster Server Edition"),
    wxS("Home Server Edition"),
    wxS("Storage Server Express Edition"),
    wxS("Storage Server Standard Edition"),
    wxS("Storage Server Workgroup Edition"),
    wxS("Storage Server Enterprise Edition"),
    wxS("Server for Small Business Edition"),
    wxS("Small Business Server Premium Edition"),
    wxS("Home Premium Edition"),
    wxS("Enterprise Edition"),
    wxS("Ultimate Edition"),
};

bool IsOneOf(uint32_t value, std::initializer_list<uint32_t> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Build 950 gives 1, 951 to 1080 give 2, above 1080 give 3, and below 950 gives 0. For example,
// build 1111 gives 3, which WindowsDescription names " OSR2".
int Windows95Code(uint32_t build)
{
    if (build == 950)
        return 1;
    if (build >= 951 && build <= 1080)
        return 2;
    return build > 1080 ? 3 : 0;
}

int Windows98Code(uint32_t build)
{
    if (build == 1998)
        return 4;
    if (build >= 1999 && build <= 2182)
        return 5;
    return build > 2182 ? 6 : 0;
}

int WindowsNtCode(uint32_t major, uint32_t minor)
{
    struct Version {
        uint32_t major;
        uint32_t minor;
        int code;
    };
    // Only exact major.minor pairs match: 5.1 gives 11 and 6.1 gives 15, while 6.2 falls through
    // to 0. Code 14 is absent here because OsCode assigns it to the CE platform.
    const Version versions[] = {{3, 51, 8}, {4, 0, 9}, {5, 0, 10}, {5, 1, 11}, {5, 2, 12}, {6, 0, 13}, {6, 1, 15}};
    for (const Version& v : versions) {
        if (v.major == major && v.minor == minor)
            return v.code;
    }
    return 0;
}

bool IsDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

// " SP" and the number that starts at the first digit of the service-pack
// text; nothing without a digit or for 0.
wxString ServicePack(const wxString& text)
{
    const wxString searched = text.Left(kServicePackSearchLength);
    size_t start = 0;
    while (start < searched.length() && !IsDigit(searched[start]))
        ++start;
    size_t end = start;
    while (end < searched.length() && IsDigit(searched[end]))
        ++end;
    unsigned long number = 0;
    // For example, "Service Pack 3" skips to the 3 and gives " SP3". Text with no digit in its
    // first 128 characters, or a number of 0, gives nothing.
    if (end == start || !searched.Mid(start, end - start).ToULong(&number) || number == 0)
        return wxString();
    return wxString::Format(wxS(" SP%lu"), number);
}

wxString VistaEdition(uint32_t productInfo)
{
    if (IsOneOf(productInfo, {2, 3, 5, 19, 26}))
        return wxS(" Home");
    if (IsOneOf(productInfo, {6, 16}))
        return wxS(" Business");
    if (IsOneOf(productInfo, {4, 10, 14, 15, 27}))
        return wxS(" Enterprise");
    if (IsOneOf(productInfo, {1, 28}))
        return wxS(" Ultimate");
    return wxString();
}

}  // namespace

OsInfo::OsInfo() : m_platformDescription(OsRelease::Describe())
{
}

OsInfo::OsInfo(const OsVersionFields& version, uint32_t productInfo, bool mediaCenter)
    : m_version(version), m_productInfo(productInfo), m_mediaCenter(mediaCenter)
{
}

int OsInfo::OsCode(const OsVersionFields& version)
{
    // Only the low 16 bits of the build number are compared against the 95 and 98 bands.
    const uint32_t build = version.buildNumber % 65536;
    // On the 9x platform, major version 4 splits by minor version: below 10 is the 95 family,
    // exactly 10 is the 98 family, 90 gives 7, and any other minor gives 0.
    if (version.platformId == kPlatformWindows9x && version.majorVersion == 4) {
        if (version.minorVersion < 10)
            return Windows95Code(build);
        if (version.minorVersion == 10)
            return Windows98Code(build);
        return version.minorVersion == 90 ? 7 : 0;
    }
    if (version.platformId == kPlatformWindowsNt)
        return WindowsNtCode(version.majorVersion, version.minorVersion);
    return version.platformId == kPlatformWindowsCe ? 14 : 0;
}

wxString OsInfo::ProductName(uint32_t productInfo)
{
    if (productInfo >= sizeof(kProductNames) / sizeof(kProductNames[0]))
        return wxString();
    return kProductNames[productInfo];
}

wxString OsInfo::GetOsDescription() const
{
    // The constructor that takes fields leaves this empty, so objects built from fields always
    // fall through to the Windows name.
    if (!m_platformDescription.empty())
        return m_platformDescription;
    wxString description = WindowsDescription();
    if (m_mediaCenter)
        description += wxS(" MediaCenter");
    return description;
}

wxString OsInfo::WindowsDescription() const
{
    const OsVersionFields& v = m_version;
    const int code = OsCode();
    if (v.platformId == kPlatformWindows9x && v.majorVersion == 4 && v.minorVersion < 10)
        return wxS("Windows95") + wxString(code == 3 ? wxS(" OSR2") : code == 2 ? wxS(" SP1") : wxS(""));
    // Reached only for minor versions of 10 or more. Every such minor except 90 is named
    // Windows98, with a suffix only when the build set code 5 or 6.
    if (v.platformId == kPlatformWindows9x && v.majorVersion == 4 && v.minorVersion != 90)
        return wxS("Windows98") + wxString(code == 6 ? wxS(" SE") : code == 5 ? wxS(" SP1") : wxS(""));
    switch (code) {
    case 7:
        return wxS("WindowsMe");
    case 8:
        return wxS("WindowsNT 3.51") + ServicePack(v.servicePack);
    case 9:
        return wxS("WindowsNT");
    case 10:
        return wxS("Windows2000");
    case 11: {
        const bool personal = (v.suiteMask & kSuitePersonal) != 0;
        wxString edition;
        // Home when the personal suite bit is set; Pro only for a workstation without that bit.
        // Any other product type without the bit adds no edition word.
        if (v.productType == kProductWorkstation && !personal)
            edition = wxS(" Pro");
        else if (personal)
            edition = wxS(" Home");
        return wxS("WindowsXP") + edition + ServicePack(v.servicePack);
    }
    case 12:
        return wxS("Windows2003") + ServicePack(v.servicePack);
    case 13:
        // For example, edition number 3 gives "WindowsVista Home - Home Premium Edition", while a
        // number above the table gives "WindowsVista - ".
        return wxS("WindowsVista") + VistaEdition(m_productInfo) + wxS(" - ") + ProductName(m_productInfo);
    case 14:
        return wxS("WindowsCE");
    case 15:
        return wxS("Windows7");
    default:
        return wxS("unknown");
    }
}
