#pragma once

#include "platform/ProtectionKey.h"
#include "platform/ProtectionKeyFile.h"

class SecretServiceKeyStore;

// Decides where the data protection key comes from. Where a Secret Service
// answers, the key is its item, and a key file found beside it is moved in
// (removed once the stored key was read back and matched). Where none
// answers, or the service keeps no key (no default collection and none made,
// a default collection that stays locked while no item of ours is there, or
// a refusal to store), the key file. An item of ours behind a lock that
// stays, or a session bus that went away while the program ran, never gets
// a new key made beside it: the key file serves if there is one, else the key
// is unavailable as KeyringLocked. A damaged item gives way to a good key
// file, which then stays where it is.
class ProtectionKeySource {
public:
    enum class Result {
        Ready,
        KeyringLocked,
        KeyDamaged,  // the key file or the item holds no key of the right size
        KeyFileRefused,  // the key file is not a plain private file of this user's
        NoKey,
    };

    struct Keys {
        ProtectionKey current;
        // A key file that differs from the service's item is kept, not
        // removed: blobs sealed with it still open with it.
        ProtectionKey older;
        bool hasOlder = false;
    };

    // createWhenMissing: make a new key where none exists yet (to seal).
    static Result Load(bool createWhenMissing, Keys& keys);

private:
    static Result FromFileOnly(
        bool createWhenMissing, ProtectionKeyFile::State file, const ProtectionKey& fileKey, Keys& keys);
    static Result FromStore(SecretServiceKeyStore& store, bool createWhenMissing, ProtectionKeyFile::State file,
        const ProtectionKey& fileKey, Keys& keys);
    static Result AdoptStoredKey(ProtectionKeyFile::State file, const ProtectionKey& fileKey, Keys& keys);
    static Result MoveFileKey(SecretServiceKeyStore& store, const ProtectionKey& fileKey, Keys& keys);
    static Result CreateStoredKey(SecretServiceKeyStore& store, Keys& keys);
};
