#pragma once

#include <wx/string.h>

#include <cstdint>

// The version fields that classify a Windows system.
struct OsVersionFields {
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;
    wxString servicePack;
    uint16_t servicePackMajor = 0;
    uint16_t servicePackMinor = 0;
    uint16_t suiteMask = 0;
    uint8_t productType = 0;
};

// The operating-system record sent with reports and feedback ("osversion").
// Reports name Windows systems by the classification below; any other system
// describes itself.
class OsInfo {
public:
    // The running system, described from the platform.
    OsInfo();
    // A Windows system with these fields; productInfo is the edition number
    // (0 when unknown), mediaCenter whether it is a Media Center edition.
    OsInfo(const OsVersionFields& version, uint32_t productInfo, bool mediaCenter);

    // 1 to 15 for the known Windows versions, 0 for anything else.
    static int OsCode(const OsVersionFields& version);
    int OsCode() const { return OsCode(m_version); }

    // The edition's name; empty above the last known edition.
    static wxString ProductName(uint32_t productInfo);

    wxString GetOsDescription() const;

    const OsVersionFields& Version() const { return m_version; }
    uint32_t ProductInfo() const { return m_productInfo; }

private:
    wxString WindowsDescription() const;

    OsVersionFields m_version;
    uint32_t m_productInfo = 0;
    bool m_mediaCenter = false;
    wxString m_platformDescription;
};
