#include "platform/ProtectionKeySource.h"

#include "platform/SecretServiceKeyStore.h"

#include <openssl/rand.h>

namespace {

using Status = SecretServiceKeyStore::Status;
using FileState = ProtectionKeyFile::State;

// Write, and once more after the service was asked to unlock.
Status WriteUnlocking(SecretServiceKeyStore& store, const ProtectionKey& key)
{
    const Status written = store.Write(key);
    if (written == Status::Locked && store.Unlock())
        return store.Write(key);
    return written;
}

}  // namespace

ProtectionKeySource::Result ProtectionKeySource::Load(bool createWhenMissing, Keys& keys)
{
    ProtectionKey fileKey;
    const FileState file = ProtectionKeyFile::Load(fileKey);
    SecretServiceKeyStore store;
    if (!store.Connected() && store.BusLost())
        return FromFileOnly(false, file, fileKey, keys) == Result::Ready ? Result::Ready : Result::KeyringLocked;
    if (!store.Connected())
        return FromFileOnly(createWhenMissing, file, fileKey, keys);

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
        return Result::NoKey;
    case Status::Broken:
        return Result::NoKey;
    default:
        break;
    }
    // Locked or refused: a key behind the lock and a new one beside it would
    // split the user's files between two keys.
    if (file != FileState::Ok)
        return Result::KeyringLocked;
    keys.current.CopyFrom(fileKey);
    return Result::Ready;
}

ProtectionKeySource::Result ProtectionKeySource::FromFileOnly(
    bool createWhenMissing, FileState file, const ProtectionKey& fileKey, Keys& keys)
{
    if (file == FileState::Ok) {
        keys.current.CopyFrom(fileKey);
        return Result::Ready;
    }
    if (file == FileState::Missing && createWhenMissing && ProtectionKeyFile::Create(keys.current) == FileState::Ok)
        return Result::Ready;
    return Result::NoKey;
}

ProtectionKeySource::Result ProtectionKeySource::AdoptStoredKey(
    FileState file, const ProtectionKey& fileKey, Keys& keys)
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
ProtectionKeySource::Result ProtectionKeySource::MoveFileKey(
    SecretServiceKeyStore& store, const ProtectionKey& fileKey, Keys& keys)
{
    if (WriteUnlocking(store, fileKey) == Status::Stored && store.Read(keys.current) == Status::Found)
        return AdoptStoredKey(FileState::Ok, fileKey, keys);
    keys.current.CopyFrom(fileKey);
    return Result::Ready;
}

// The key used is the one read back: another process may have stored its
// own first, and the oldest item counts for everyone.
ProtectionKeySource::Result ProtectionKeySource::CreateStoredKey(SecretServiceKeyStore& store, Keys& keys)
{
    ProtectionKey fresh;
    if (RAND_bytes(fresh.Data(), static_cast<int>(ProtectionKey::Size)) != 1)
        return Result::NoKey;
    if (WriteUnlocking(store, fresh) != Status::Stored || store.Read(keys.current) != Status::Found)
        return Result::KeyringLocked;
    return Result::Ready;
}
