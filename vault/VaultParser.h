#pragma once

#include "vault/VaultData.h"

class Properties;

// Turns a decrypted vault document (XML with root "response", or "TSB64" and
// the binary account form) into a VaultData. The key is read from the
// properties "keyhextemp" (when present) or "keyhex".
bool ParseXml(const char* text, VaultData& out, const Properties& properties);
