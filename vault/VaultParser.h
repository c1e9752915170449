#pragma once

#include "vault/VaultData.h"

#include <cstddef>
#include <string>

class Properties;

// What ParseXml made of a document.
struct ParseResult {
    // A vault was read, perhaps only in part.
    bool ok = false;
    // The document is damaged or cut off: what stood before the damage was
    // read (whole sites only) and the rest is missing.
    bool partial = false;
    // Where the XML parser stopped, counted from 1, when partial.
    int errorRow = 0;
    int errorColumn = 0;

    explicit operator bool() const { return ok; }
};

// Turns a decrypted vault document (XML with root "response", or "TSB64" and
// the binary account form) into a VaultData. The document ends at its first
// zero byte; the parser takes it over (the XML form becomes the vault's
// arena) and wipes whatever it does not keep. The key is read from the
// properties "keyhextemp" (when present) or "keyhex"; the thread's prepared
// key is wiped when the parse ends.
ParseResult ParseXml(std::string document, VaultData& out, const Properties& properties);

// The key the parser decrypts with: the property "keyhextemp" when present,
// else "keyhex".
std::string VaultKeyHex(const Properties& properties);

// The binary account form as raw bytes (what follows "TSB64", base64-decoded).
// Also the entry for fuzzing the binary reader.
bool ParseBinaryAccounts(const unsigned char* data, size_t n, VaultData& out, const Properties& properties);
