#pragma once

#include <string>

// Per-user protection of small secrets at rest: AES-256-GCM under a random
// key that only the current user can read. Stands in for the operating
// system's per-user data protection service.
class DataProtection {
public:
    // Returns the protected blob, or false when the user key is unavailable.
    static bool Protect(const std::string& bytes, std::string& blob);

    // False for a blob of another user, another key, or a damaged blob;
    // out is then empty.
    static bool Unprotect(const std::string& blob, std::string& out);
};
