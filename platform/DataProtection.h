#pragma once

#include <string>

// Per-user protection of small secrets at rest: AES-256-GCM under a random
// key that only the current user can get at. Stands in for the operating
// system's per-user data protection service. The key is kept by the
// desktop's Secret Service where one answers, else in a private file
// (ProtectionKeySource says which).
class DataProtection {
public:
    // Returns the protected blob, or false when the user key is unavailable.
    static bool Protect(const std::string& bytes, std::string& blob);
    // keyringLocked: the failure is the Secret Service's, which holds or
    // would hold the key but stays locked or refuses.
    static bool Protect(const std::string& bytes, std::string& blob, bool& keyringLocked);

    // False for a blob of another user, another key, or a damaged blob;
    // out is then empty.
    static bool Unprotect(const std::string& blob, std::string& out);
    static bool Unprotect(const std::string& blob, std::string& out, bool& keyringLocked);
};
