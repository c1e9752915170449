#pragma once

#include "platform/DataProtection.h"

#include <wx/string.h>

#include <string>
#include <vector>

class OpenUser;
class Properties;

// Opens an encrypted data file lying on this computer: reads it, peels the
// ".sxml" protection and the outer layer, asks for a second factor when the
// file carries an envelope, and hands the decrypted document to the user.
class LocalDataOpener {
public:
    // The body of an online envelope while the service is asked.
    static const wxString EncryptedOnlineDataKey;  // "encryptedonlinedata"

    // Captions of the boxes this flow shows (before translation).
    static const wxString OpenFailedCaption;  // "Failed to open file"
    static const wxString DecryptionFailedCaption;  // "Decryption Failed"
    static const wxString InvalidOzmiraCaption;  // "Invalid Ozmira Offline Password"
    // Shown when the per-user key of an ".sxml" file sits behind a keyring
    // that stays locked; fobbet-cli prints the same when it cannot write one.
    static const wxString KeyringLockedCaption;  // "Keyring Locked"
    static const wxString KeyringLockedText;
    // The per-user key is there but is no key: never a wrong password.
    static const wxString KeyDamagedCaption;  // "Damaged Key"
    static const wxString KeyDamagedText;
    // The key file is not a plain file of the user's with mode 0600.
    static const wxString KeyFileRefusedCaption;  // "Key File Refused"
    static const wxString KeyFileRefusedText;  // %s: the key file's path

    // The box for a per-user key that could not be had, translated; false
    // when the problem is none the user can act on.
    static bool KeyProblemMessage(DataProtection::KeyProblem problem, wxString& caption, wxString& text);

    // Shared with the service, which derives the same YubiKey offline key.
    static const char* const YubiKeyOfflineConstant;  // "OrchidTulipMint"

    LocalDataOpener(Properties& properties, OpenUser& user);

    // email as typed, key from DeriveKeyHex. Ends in HandOverDocument, a
    // message box, a second-factor step or a verification request.
    void OpenLocalData(const wxString& email, const wxString& key, const wxString& path);

    // Hands an acceptable document over; anything else is a decryption failure.
    void SendXmlToCaller(std::string text);
    void ShowDecryptionFailed();

    // The inner layer of an envelope, under the key the factor gave (from the
    // user, or "otpsecretkey" from the service). A wrong key ends quietly:
    // nothing is loaded and no box is shown.
    void OpenEnvelopeBody(std::string innerKey, const std::string& body);

    // The account data files in the data folder, full paths, in listing order.
    static std::vector<wxString> GetLocalAccountFiles();

private:
    void OpenEnvelope(const std::string& kind, const std::string& body, const wxString& email);
    void OpenOzmiraOffline(const std::string& body);
    void OpenYubiKeyOffline(const std::string& body);
    void OpenOnline(const std::string& kind, const std::string& body, const wxString& email);
    void FinishOffline(const std::string& kind, std::string innerKey, const std::string& body);

    Properties& m_properties;
    OpenUser& m_user;
};
