#pragma once

#include <string>

// Per-user protection of small secrets at rest: AES-256-GCM under a random
// key that only the current user can get at. Stands in for the operating
// system's per-user data protection service. The key is kept by the
// desktop's Secret Service where one answers, else in a private file
// (ProtectionKeySource says which).
class DataProtection {
public:
    // Why the user key could not be had; None when it was.
    enum class KeyProblem {
        None,
        KeyringLocked,  // the Secret Service holds the key but stays locked or refuses
        KeyDamaged,  // the key file or the keyring item holds no key of the right size
        KeyFileRefused,  // the key file is not a plain file of this user's with mode 0600
        NoKey,  // none exists yet (to open), or none could be made
    };

    // Returns the protected blob, or false when the user key is unavailable.
    static bool Protect(const std::string& bytes, std::string& blob);
    static bool Protect(const std::string& bytes, std::string& blob, KeyProblem& problem);

    // False for a blob of another user, another key, or a damaged blob
    // (problem None), or without the key; out is then empty.
    static bool Unprotect(const std::string& blob, std::string& out);
    static bool Unprotect(const std::string& blob, std::string& out, KeyProblem& problem);
};
