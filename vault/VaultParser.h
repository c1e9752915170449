#pragma once

#include "vault/VaultData.h"

#include <cstddef>
#include <string>

class Properties;

// Turns a decrypted vault document (XML with root "response", or "TSB64" and
// the binary account form) into a VaultData. The key is read from the
// properties "keyhextemp" (when present) or "keyhex".
bool ParseXml(const char* text, VaultData& out, const Properties& properties);

// The key the parser decrypts with: the property "keyhextemp" when present,
// else "keyhex".
std::string VaultKeyHex(const Properties& properties);

// The binary account form as raw bytes (what follows "TSB64", base64-decoded).
// Also the entry for fuzzing the binary reader.
bool ParseBinaryAccounts(const unsigned char* data, size_t n, VaultData& out, const Properties& properties);
