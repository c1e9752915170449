#include "platform/ProtectionKeySource.h"

#include "platform/SecretServiceKeyStore.h"

#include <openssl/rand.h>

namespace {

using Status = SecretServiceKeyStore::Status;
using FileState = ProtectionKeyFile::State;
using Result = ProtectionKeySource::Result;

// Write, and once more after the service was asked to unlock.
Status WriteUnlocking(SecretServiceKeyStore& store, const ProtectionKey& key)
{
    const Status written = store.Write(key);
    if (written == Status::Locked && store.Unlock())
        return store.Write(key);
    return written;
}

// Why a key file that is there cannot serve; otherwise when it is not there.
Result Unavailable(FileState file, Result otherwise)
{
    if (file == FileState::Damaged)
        return Result::KeyDamaged;
    if (file == FileState::Refused)
        return Result::KeyFileRefused;
    return otherwise;
}

}  // namespace

Result ProtectionKeySource::Load(bool createWhenMissing, Keys& keys)
{
    ProtectionKey fileKey;
    const FileState file = ProtectionKeyFile::Load(fileKey);
    SecretServiceKeyStore store;
    if (!store.Connected() && store.BusLost()) {
        const Result result = FromFileOnly(false, file, fileKey, keys);
        return result == Result::NoKey ? Result::KeyringLocked : result;
    }
    if (!store.Connected())
        return FromFileOnly(createWhenMissing, file, fileKey, keys);
    return FromStore(store, createWhenMissing, file, fileKey, keys);
}

Result ProtectionKeySource::FromFileOnly(
    bool createWhenMissing, FileState file, const ProtectionKey& fileKey, Keys& keys)
{
    if (file == FileState::Ok) {
        keys.current.CopyFrom(fileKey);
        return Result::Ready;
    }
    if (file != FileState::Missing || !createWhenMissing)
        return Unavailable(file, Result::NoKey);
    const FileState created = ProtectionKeyFile::Create(keys.current);
    return created == FileState::Ok ? Result::Ready : Unavailable(created, Result::NoKey);
}

Result ProtectionKeySource::FromStore(
    SecretServiceKeyStore& store, bool createWhenMissing, FileState file, const ProtectionKey& fileKey, Keys& keys)
{
    Status status = store.Read(keys.current);
    if (status == Status::Locked && store.Unlock())
        status = store.Read(keys.current);
    switch (status) {
    case Status::Found:
        return AdoptStoredKey(file, fileKey, keys);
    case Status::Missing:
        if (file == FileState::Ok)
            return MoveFileKey(store, fileKey, keys);
        if (file == FileState::Missing && createWhenMissing)
            return CreateStoredKey(store, keys);
        return Unavailable(file, Result::NoKey);
    default:
        break;
    }
    if (file == FileState::Ok) {
        keys.current.CopyFrom(fileKey);
        return Result::Ready;
    }
    // A damaged item is left for the user to look at. Locked or refused: a
    // key behind the lock and a new one beside it would split the user's
    // files between two keys.
    return status == Status::Broken ? Result::KeyDamaged : Result::KeyringLocked;
}

Result ProtectionKeySource::AdoptStoredKey(FileState file, const ProtectionKey& fileKey, Keys& keys)
{
    if (file != FileState::Ok)
        return Result::Ready;
    if (fileKey.Equals(keys.current)) {
        ProtectionKeyFile::Remove();
        return Result::Ready;
    }
    keys.older.CopyFrom(fileKey);
    keys.hasOlder = true;
    return Result::Ready;
}

// The file goes only after the key stored was read back and found equal.
Result ProtectionKeySource::MoveFileKey(SecretServiceKeyStore& store, const ProtectionKey& fileKey, Keys& keys)
{
    if (WriteUnlocking(store, fileKey) == Status::Stored && store.Read(keys.current) == Status::Found)
        return AdoptStoredKey(FileState::Ok, fileKey, keys);
    keys.current.CopyFrom(fileKey);
    return Result::Ready;
}

// The key used is the one read back: another process may have stored its
// own first, and the oldest item counts for everyone. A service that keeps
// no key (no default collection made, one that stays locked while it holds
// no key of ours, a refusal) is as no service: the key goes in the key file,
// and moves in once the service keeps it.
Result ProtectionKeySource::CreateStoredKey(SecretServiceKeyStore& store, Keys& keys)
{
    ProtectionKey fresh;
    if (RAND_bytes(fresh.Data(), static_cast<int>(ProtectionKey::Size)) != 1)
        return Result::NoKey;
    if (WriteUnlocking(store, fresh) == Status::Stored)
        return store.Read(keys.current) == Status::Found ? Result::Ready : Result::KeyringLocked;
    const FileState created = ProtectionKeyFile::Create(keys.current);
    return created == FileState::Ok ? Result::Ready : Unavailable(created, Result::NoKey);
}
