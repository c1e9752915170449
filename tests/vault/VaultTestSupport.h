#pragma once

#include "app/Properties.h"
#include "vault/VaultData.h"

#include <wx/string.h>

#include <cstdint>
#include <string>

// Shared helpers of the vault tests: a fixed key, encrypted values, the
// binary account form built byte by byte, and the collected reports.

extern const std::string TEST_KEY;
extern const std::string OTHER_KEY;

// Base64 ECB text of plain under key (empty plain gives the empty text).
std::string Enc(const std::string& plain, const std::string& key = TEST_KEY);
// Raw ECB bytes, and "!"-CBC bytes with a fixed IV.
std::string RawEcb(const std::string& plain, const std::string& key = TEST_KEY);
std::string RawCbc(const std::string& plain, const std::string& key = TEST_KEY);
std::string Hex(const std::string& bytes);
wxString W(const std::string& utf8);

// Properties holding the vault key as "keyhex".
void SetKey(Properties& properties, const std::string& key = TEST_KEY);

// Length-prefixed items and tagged chunks of the binary account form.
std::string Item(const std::string& bytes);
std::string Chunk(const char* tag, const std::string& body);
std::string BigEndian(uint32_t value);
// An ACCT body: aid, name, group, url, extra, fav, sharedfromaid, username,
// password, pwprotect, genpw, sn; the encrypted ones given as raw bytes.
struct BinaryAccount {
    std::string aid = "1", name, group, url = "https://example.com", extra, fav = "0", shared = "0";
    std::string username, password, pwprotect = "0", genpw = "0", sn = "0";
};
std::string AcctChunk(const BinaryAccount& account);
// An ACFL/ACOF body: name, type, value (raw bytes as stored), checked.
std::string FieldChunk(const char* tag, const std::string& name, const std::string& type, const std::string& value,
    const std::string& checked = "");

// True when an error report with exactly this text was collected.
bool Reported(const wxString& text);
void ClearReports();

wxString Attr(const AttributeMap& map, const char* name);
