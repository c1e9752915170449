#pragma once

#include <string>

struct VaultData;

// The vault as JSON: every level's attributes as an object of strings, and
// the accounts, logins and fields as arrays in model order.
class VaultJson {
public:
    // UTF-8, indented by two spaces. Holds passwords: the caller wipes it.
    static std::string Write(const VaultData& vault);
};
