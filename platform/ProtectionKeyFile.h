#pragma once

#include "platform/ProtectionKey.h"

#include <string>

// The data protection key as a file of its own: $XDG_CONFIG_HOME/fobbet/protection.key,
// 32 raw bytes, mode 0600. Used where no Secret Service keeps the key.
class ProtectionKeyFile {
public:
    enum class State {
        Ok,
        Missing,
        Damaged,  // a private file, but not of the key's size
        Refused,  // not a plain file of this user's with mode 0600: not used, not moved
        Broken,  // cannot be read
    };

    static const char* const FileName;  // "protection.key"

    // Reads the key. A file that is refused or damaged is left alone:
    // replacing it would make every earlier blob unreadable. A link, a FIFO or
    // a device in its place is neither followed nor waited for.
    static State Load(ProtectionKey& key);

    // Makes a new random key file unless one exists; when another process
    // made it first, its key is read instead.
    static State Create(ProtectionKey& key);

    // Removes the file once its key is kept elsewhere.
    static bool Remove();

    // Where the file is, or would be; empty without a configuration folder.
    static std::string Path();

private:
    static std::string Folder();
};
