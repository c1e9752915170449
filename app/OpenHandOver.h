#pragma once

#include <wx/string.h>

#include <string>

class Properties;

// What an open stages while it runs, and the hand-over of it to the values
// the rest of the program reads ("email", "keyhex", "encrypteddata",
// "encrypteddatatype"). The hand-over runs only once the vault the staged
// values belong to has been parsed and shown, so a failed or cancelled open
// leaves the open vault's values as they were.
class OpenHandOver {
public:
    // What the program reads: the open vault's email and key, and its
    // encrypted copy (bytes, what an encrypted export writes) with its
    // second-factor kind ("" or the kind).
    static const wxString EmailKey;  // "email"
    static const wxString KeyKey;  // "keyhex"
    static const wxString EncryptedDataKey;  // "encrypteddata"
    static const wxString EncryptedDataTypeKey;  // "encrypteddatatype"

    // The same, staged by the open that runs. The parser decrypts with the
    // staged key.
    static const wxString PendingEmailKey;  // "emailtemp"
    static const wxString PendingKeyKey;  // "keyhextemp"
    static const wxString PendingEncryptedDataKey;  // "encrypteddatatemp"
    static const wxString PendingEncryptedDataTypeKey;  // "encrypteddatatypetemp"

    explicit OpenHandOver(Properties& properties);

    // Each replaces what an earlier attempt staged.
    void StageCredentials(const wxString& email, const wxString& key);
    void StageEncryptedCopy(std::string copy, const wxString& kind);
    void StageEncryptedDataType(const wxString& kind);

    // The vault opened with the staged values is shown: they become the
    // program's values, all four together, and every temporary of the open
    // is wiped. False (nothing changed but the wiping) when no key was
    // staged.
    bool Commit();
    // The open ended without a vault: every temporary of the open is wiped,
    // the program's values stay.
    void Discard();

private:
    Properties& m_properties;
};
