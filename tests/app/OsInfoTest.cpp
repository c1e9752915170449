/*
 * Checks how OsInfo turns Windows version fields into a numeric code and a description string. The
 * fields are built directly, so no Windows system is needed. It also checks that on the running
 * system the description starts with "Linux ".
 */
#include "app/OsInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the version fields with an empty service pack, product type 0 and suite mask 0 unless
// these are given.
OsVersionFields Version(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build, const char* servicePack = "",
    uint8_t productType = 0, uint16_t suiteMask = 0)
{
    OsVersionFields v;
    v.platformId = platform;
    v.majorVersion = major;
    v.minorVersion = minor;
    v.buildNumber = build;
    v.servicePack = wxString::FromUTF8(servicePack);
    v.productType = productType;
    v.suiteMask = suiteMask;
    return v;
}

}  // namespace

TEST(OsInfoTest, WindowsClassification)
{
    struct Case {
        OsVersionFields version;
        uint32_t productInfo;
        bool mediaCenter;
        int code;
        std::string description;
    };
    // Each row gives platform, major, minor and build, then the product info and the media-center
    // flag passed to OsInfo. Code 0 with a named description marks a version that is named but not
    // numbered, such as build 949 or minor 20 of the 4.x line. Service packs shrink to their
    // leading number: "SP12b" gives SP12, and "Service Pack 0" gives none. On XP, product type 1
    // gives Home when suite mask 0x200 is set and Pro otherwise, while type 3 gives neither.
    const Case cases[] = {
        {Version(1, 4, 0, 950), 0, false, 1, "Windows95"},
        {Version(1, 4, 0, 951), 0, false, 2, "Windows95 SP1"},
        {Version(1, 4, 0, 1080), 0, false, 2, "Windows95 SP1"},
        {Version(1, 4, 3, 1081), 0, false, 3, "Windows95 OSR2"},
        {Version(1, 4, 0, 0x04000000 + 1111), 0, false, 3, "Windows95 OSR2"},
        {Version(1, 4, 0, 949), 0, false, 0, "Windows95"},
        {Version(1, 4, 10, 1998), 0, false, 4, "Windows98"},
        {Version(1, 4, 10, 2182), 0, false, 5, "Windows98 SP1"},
        {Version(1, 4, 10, 2222), 0, false, 6, "Windows98 SE"},
        {Version(1, 4, 20, 2222), 0, false, 0, "Windows98"},
        {Version(1, 4, 90, 3000), 0, false, 7, "WindowsMe"},
        {Version(2, 3, 51, 1057, "Service Pack 5"), 0, false, 8, "WindowsNT 3.51 SP5"},
        {Version(2, 4, 0, 1381, "Service Pack 6"), 0, false, 9, "WindowsNT"},
        {Version(2, 5, 0, 2195), 0, false, 10, "Windows2000"},
        {Version(2, 5, 1, 2600, "Service Pack 3", 1), 0, false, 11, "WindowsXP Pro SP3"},
        {Version(2, 5, 1, 2600, "Service Pack 2", 1, 0x200), 0, true, 11, "WindowsXP Home SP2 MediaCenter"},
        {Version(2, 5, 1, 2600, "", 3), 0, false, 11, "WindowsXP"},
        {Version(2, 5, 1, 2600, "Service Pack 0", 1), 0, false, 11, "WindowsXP Pro"},
        {Version(2, 5, 2, 3790, "SP12b"), 0, false, 12, "Windows2003 SP12"},
        {Version(2, 6, 0, 6002, "Service Pack 2"), 3, false, 13, "WindowsVista Home - Home Premium Edition"},
        {Version(2, 6, 0, 6000), 16, false, 13, "WindowsVista Business - Business Edition"},
        {Version(2, 6, 0, 6000), 15, false, 13,
            "WindowsVista Enterprise - Server Enterprise Edition for Itanium-based Systems"},
        {Version(2, 6, 0, 6000), 28, false, 13, "WindowsVista Ultimate - Ultimate Edition"},
        {Version(2, 6, 0, 6000), 7, false, 13, "WindowsVista - Server Standard Edition (full installation)"},
        {Version(2, 6, 0, 6000), 0, false, 13, "WindowsVista - An unknown product"},
        {Version(2, 6, 0, 6000), 29, false, 13, "WindowsVista - "},
        {Version(3, 5, 0, 0), 0, false, 14, "WindowsCE"},
        {Version(2, 6, 1, 7601, "Service Pack 1"), 0, false, 15, "Windows7"},
        {Version(2, 6, 2, 9200), 0, false, 0, "unknown"},
        {Version(0, 0, 0, 0), 0, false, 0, "unknown"},
    };
    for (const Case& c : cases) {
        // The three-argument constructor classifies the given fields instead of querying the
        // running system.
        const OsInfo info(c.version, c.productInfo, c.mediaCenter);
        EXPECT_EQ(c.code, info.OsCode()) << c.description;
        EXPECT_EQ(c.description, info.GetOsDescription().utf8_string());
    }
}

TEST(OsInfoTest, RunningSystemDescribesItself)
{
    const std::string description = OsInfo().GetOsDescription().utf8_string();
    // rfind with position 0 can only match at the start, so a result of 0 means the description
    // begins with "Linux ".
    EXPECT_EQ(0u, description.rfind("Linux ", 0)) << description;
}
