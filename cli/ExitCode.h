#pragma once

// fobbet-cli's exit codes; --help and the README list them.
enum ExitCode {
    ExitSuccess = 0,
    ExitInternal = 1,  // output or encrypted copy not written, keyring locked, or another internal failure
    ExitUsage = 2,  // bad command line, or no master password on stdin
    ExitFileUnreadable = 3,  // "Failed to open file": missing, unreadable, empty or too large
    ExitDecryptionFailed = 4,  // "Decryption Failed": wrong email or password, damaged file, unusable factor
    ExitFactorInvalid = 5,  // a second factor is missing, or "Invalid Ozmira Offline Password"
    ExitDocumentRejected = 6,  // the decrypted document holds no vault (also a wrong factor)
    ExitServiceUnreachable = 7,  // "Internet Connectivity Failure", or an answer that cannot be used
    ExitServiceRefused = 8,  // unknown email, wrong password, restricted address, refused factor
    ExitPartialRead = 9,  // the vault was read only in part (a damaged or cut-off document)
};
