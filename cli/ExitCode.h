#pragma once

// fobbet-cli's exit codes; --help and the README list them.
enum ExitCode {
    ExitSuccess = 0,
    ExitInternal = 1,          // stdout could not be written, or another internal failure
    ExitUsage = 2,             // bad command line, or no master password on stdin
    ExitFileUnreadable = 3,    // "Failed to open file": missing, unreadable or empty
    ExitDecryptionFailed = 4,  // "Decryption Failed": wrong email or password, damaged file
    ExitFactorInvalid = 5,     // a second factor is needed but missing or of the wrong shape
    ExitDocumentRejected = 6,  // the decrypted document holds no vault (also a wrong offline factor)
    ExitNeedsService = 7,      // the file's one-time password must be verified by the service
};
