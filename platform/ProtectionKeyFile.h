#pragma once

#include "platform/ProtectionKey.h"

#include <string>

// The data protection key as a file of its own: $XDG_CONFIG_HOME/fobbet/protection.key,
// 32 raw bytes, mode 0600. Used where no Secret Service keeps the key.
class ProtectionKeyFile {
public:
    enum class State { Ok, Missing, Broken };

    static const char* const FileName;  // "protection.key"

    // Reads the key. A file of any other size, or that is not a plain file,
    // is Broken and left alone: replacing it would make every earlier blob
    // unreadable.
    static State Load(ProtectionKey& key);

    // Makes a new random key file unless one exists; when another process
    // made it first, its key is read instead.
    static State Create(ProtectionKey& key);

    // Removes the file once its key is kept elsewhere.
    static bool Remove();

private:
    static std::string Folder();
};
