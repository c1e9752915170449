/*
 * Opens a vault data file from disk and turns it into a document for the OpenUser. OpenLocalData
 * reads the file, strips the data-protection layer from .sxml files, and decrypts with the email
 * and key. Plain XML goes to SendXmlToCaller. An envelope goes to OpenEnvelope, which asks for a
 * second factor: offline kinds are decrypted here with a key derived from the answer, and online
 * kinds are posted to the server for verification. Failures are reported through
 * OpenUser::ShowMessage, and keys and texts are wiped as soon as they have been used.
 */
#include "ui/open/LocalDataOpener.h"

#include "app/Diagnostics.h"
#include "app/FileHelpers.h"
#include "app/OpenHandOver.h"
#include "app/Properties.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "platform/ProtectionKeyFile.h"
#include "ui/open/OpenUser.h"
#include "ui/open/OtpChecks.h"
#include "ui/open/SecretText.h"
#include "vault/DataFile.h"

#include <wx/translation.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

const wxString LocalDataOpener::EncryptedOnlineDataKey = wxS("encryptedonlinedata");
const wxString LocalDataOpener::OpenFailedCaption = wxS("Failed to open file");
const wxString LocalDataOpener::DecryptionFailedCaption = wxS("Decryption Failed");
const wxString LocalDataOpener::InvalidOzmiraCaption = wxS("Invalid Ozmira Offline Password");
const wxString LocalDataOpener::KeyringLockedCaption = wxS("Keyring Locked");
const wxString LocalDataOpener::KeyringLockedText =
    wxS("The key that protects Fobbet's settings and .sxml files is kept in your keyring, which is locked or "
        "refused access.\nUnlock the keyring and try again.");
const wxString LocalDataOpener::KeyDamagedCaption = wxS("Damaged Key");
const wxString LocalDataOpener::KeyDamagedText =
    wxS("The key that protects your saved settings and .sxml files is damaged.\nIt was left as it is: restore the "
        "keyring item \"Fobbet data protection key\" or the key file from a backup.");
const wxString LocalDataOpener::KeyFileRefusedCaption = wxS("Key File Refused");
const wxString LocalDataOpener::KeyFileRefusedText =
    wxS("The key that protects your saved settings and .sxml files is kept in %s, which is not a plain file of "
        "yours with mode 0600, so it is not used.\nMake it one (chmod 600) and try again.");
const char* const LocalDataOpener::YubiKeyOfflineConstant = "OrchidTulipMint";

namespace {

const wxString OpenFailedText = wxS("We could not open the specified file.\nPlease check that the file exists.");
const wxString DecryptionFailedText = wxS("We could not decrypt the specified file with the credentials you provided.\n"
                                          "Please ensure your credentials are correct.");
const wxString InvalidOzmiraText =
    wxS("The Ozmira Offline Password you provided is invalid.\n\n"
        "When using Ozmira, ensure that you press the 'Copy Offline Password' button and not the "
        "'Generate One Time Password' button.");

const char* const OzmiraOffline = "ozmiraoffline";
const char* const YubiKeyOffline = "yubikeyoffline";
const char* const OzmiraOnline = "ozmiraonline";

// A YubiKey one-time password begins with the key's public identity.
const size_t YubiKeyIdentityLength = 12;

const wxString AccountFileSuffix = wxS("_tsn.act.xml");
const wxString ProtectedAccountFileSuffix = wxS("_tsn.act.sxml");

// From this size on, the decrypted text's room is made on a second thread.
const off_t RoomAheadMinimumBytes = 16 * 1024 * 1024;

// For a large data file kept as an encrypted copy: room for its decrypted
// text, made on a second thread while this one reads the file. Fresh memory
// costs about as much as the read itself, and the two overlap.
std::future<std::string> DecryptionRoomAhead(const wxString& path)
{
    // A failed stat or a file under 16 MiB gives an invalid future, which OpenLocalData checks
    // with valid() before calling get(). For example, a 20 MiB file starts a task that makes 20
    // MiB of room with DecryptionRoom.
    struct stat info {};
    if (stat(path.fn_str(), &info) != 0 || info.st_size < RoomAheadMinimumBytes)
        return std::future<std::string>();
    const size_t size = static_cast<size_t>(info.st_size);
    // std::async throws std::system_error when it cannot start a thread; the open then goes on
    // with no room made ahead.
    try {
        return std::async(std::launch::async, [size] { return DecryptionRoom(size); });
    } catch (const std::system_error&) {
        return std::future<std::string>();
    }
}

bool IsAccountFileName(const wxString& name)
{
    // Only the name's ending is tested, so both "a_tsn.act.xml" and "a_tsn.act.sxml" count as
    // account files.
    return name.EndsWith(AccountFileSuffix) || name.EndsWith(ProtectedAccountFileSuffix);
}

// Regular files (or links to them) directly inside folder, hidden ones
// included. Names are read as UTF-8; a name that is not UTF-8 is skipped.
std::vector<wxString> ListFiles(const wxString& folder)
{
    std::vector<wxString> files;
    const std::string folderUtf8 = ToUtf8(folder);
    // closedir runs on every return path through the unique_ptr's deleter. A folder that cannot be
    // opened yields an empty list.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folderUtf8.c_str()), closedir);
    if (!dir)
        return files;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        // folderUtf8 + name assumes folder already ends in '/'. stat follows links, so a link to a
        // regular file counts, while a broken link or a directory is skipped.
        if (stat((folderUtf8 + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const wxString wideName = FromUtf8(name.data(), name.size());
        if (!wideName.empty())
            files.push_back(folder + wideName);
    }
    return files;
}

}  // namespace

// Only KeyringLocked, KeyDamaged and KeyFileRefused produce a message and return true. None and
// NoKey return false, so the caller goes on with whatever UnprotectSxml returned.
bool LocalDataOpener::KeyProblemMessage(DataProtection::KeyProblem problem, wxString& caption, wxString& text)
{
    switch (problem) {
    case DataProtection::KeyProblem::KeyringLocked:
        caption = wxGetTranslation(KeyringLockedCaption);
        text = wxGetTranslation(KeyringLockedText);
        return true;
    case DataProtection::KeyProblem::KeyDamaged:
        caption = wxGetTranslation(KeyDamagedCaption);
        text = wxGetTranslation(KeyDamagedText);
        return true;
    case DataProtection::KeyProblem::KeyFileRefused:
        caption = wxGetTranslation(KeyFileRefusedCaption);
        // The key file's path fills the text's %s.
        text = wxString::Format(wxGetTranslation(KeyFileRefusedText), wxString::FromUTF8(ProtectionKeyFile::Path()));
        return true;
    case DataProtection::KeyProblem::None:
    case DataProtection::KeyProblem::NoKey:
        break;
    }
    return false;
}

LocalDataOpener::LocalDataOpener(Properties& properties, OpenUser& user) : m_properties(properties), m_user(user)
{
}

void LocalDataOpener::OpenLocalData(const wxString& email, const wxString& key, const wxString& path)
{
    // Without an encrypted copy to keep, the usual form is decoded while it is read.
    const bool decodeWhileReading = !m_user.KeepsEncryptedCopy() && !IsSxmlPath(path);
    std::future<std::string> room;
    if (m_user.KeepsEncryptedCopy() && !IsSxmlPath(path))
        room = DecryptionRoomAhead(path);
    std::string content;
    bool decoded = false;
    if (!(decodeWhileReading ? ReadDataFileDecoded(path, content, decoded) : ReadFileToBuffer(path, content))) {
        m_user.ShowMessage(wxGetTranslation(OpenFailedCaption), wxGetTranslation(OpenFailedText), MessageIcon::Error);
        return;
    }
    if (IsSxmlPath(path)) {
        DataProtection::KeyProblem problem = DataProtection::KeyProblem::None;
        // content is replaced by the unprotected text, and problem is set when the protection key
        // could not be used.
        content = UnprotectSxml(content, problem);
        wxString caption;
        wxString text;
        if (KeyProblemMessage(problem, caption, text)) {
            m_user.ShowMessage(caption, text, MessageIcon::Error);
            return;
        }
    }

    std::string keyhex = ToUtf8(key);
    std::string text;
    // With a copy kept, content stays untouched so it can be staged; the decryption goes into the
    // room made ahead, or into an empty string when there is none.
    if (m_user.KeepsEncryptedCopy()) {
        text = DecryptDataFileContent(content, ToUtf8(email), keyhex, room.valid() ? room.get() : std::string());
    } else {
        text = decoded ? DecryptDecodedDataFileInPlace(std::move(content), keyhex)
                       : DecryptDataFileInPlace(std::move(content), ToUtf8(email), keyhex);
        // content was moved from, so clear() gives it a defined empty state before it is staged.
        content.clear();
    }
    // The hex key is wiped right after its last use, whichever decryption path ran.
    SecureWipe(keyhex);

    // The encrypted export writes this text back out (it is still
    // encrypted), once the vault it holds is shown.
    OpenHandOver(m_properties).StageEncryptedCopy(std::move(content), wxString());
    // An empty result is the sign that decryption failed.
    if (text.empty()) {
        ShowDecryptionFailed();
        return;
    }

    std::string kind;
    std::string body;
    // When the text splits into a kind and a body, it is an envelope needing a second factor. The
    // full text is no longer needed then and is wiped.
    if (SplitEnvelope(text, kind, body)) {
        SecureWipe(text);
        OpenEnvelope(kind, body, email);
        return;
    }
    SendXmlToCaller(std::move(text));
}

void LocalDataOpener::SendXmlToCaller(std::string text)
{
    // A decrypted text that fails IsAcceptableDocument gets the same message as wrong credentials.
    if (!IsAcceptableDocument(text)) {
        SecureWipe(text);
        ShowDecryptionFailed();
        return;
    }
    m_user.HandOverDocument(std::move(text));
}

void LocalDataOpener::ShowDecryptionFailed()
{
    // The progress display is closed first, so the message box is not left behind it.
    m_user.CloseProgress();
    m_user.ShowMessage(
        wxGetTranslation(DecryptionFailedCaption), wxGetTranslation(DecryptionFailedText), MessageIcon::Error);
}

std::vector<wxString> LocalDataOpener::GetLocalAccountFiles()
{
    std::vector<wxString> accountFiles;
    wxString folder;
    // A missing data folder, or a path that is not a directory, gives an empty list without any
    // report.
    if (!GetDataFolder(folder))
        return accountFiles;
    struct stat info;
    if (stat(ToUtf8(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return accountFiles;
    // ListFiles joins folder and name directly, so the separator must be present.
    if (!folder.EndsWith(wxS("/")))
        folder += wxS("/");

    const std::vector<wxString> files = ListFiles(folder);
    // An empty folder is reported the same way as an unreadable one.
    if (files.empty()) {
        ReportError(false, wxString::Format(wxS("GetLocalAccountFiles() : GetAllFiles() failed dir=%s"), folder));
        return accountFiles;
    }
    for (const wxString& file : files) {
        // Only the part after the last '/' is matched, so a folder name ending in a suffix does
        // not count.
        if (IsAccountFileName(file.AfterLast(wxS('/'))))
            accountFiles.push_back(file);
    }
    return accountFiles;
}

void LocalDataOpener::OpenEnvelope(const std::string& kind, const std::string& body, const wxString& email)
{
    // Any kind other than the two offline ones is treated as online, and OpenOnline treats every
    // kind except "ozmiraonline" as YubiKey.
    if (kind == OzmiraOffline)
        OpenOzmiraOffline(body);
    else if (kind == YubiKeyOffline)
        OpenYubiKeyOffline(body);
    else
        OpenOnline(kind, body, email);
}

void LocalDataOpener::OpenOzmiraOffline(const std::string& body)
{
    SecondFactorRequest request;
    request.kind = SecondFactorKind::Ozmira;
    request.offline = true;
    SecondFactorAnswer answer = m_user.AskSecondFactor(request);
    if (!answer.accepted)
        return;

    // A one-time password pasted by mistake is shorter; only a longer text
    // gets the hint about the Ozmira buttons.
    const size_t length = answer.text.length();
    // Only an answer of exactly OzmiraOfflinePasswordLength characters goes on. With a length of
    // L, an answer of L-1 characters shows the generic failure and one of L+1 shows the Ozmira
    // hint.
    if (length < OtpChecks::OzmiraOfflinePasswordLength) {
        WipeText(answer.text);
        ShowDecryptionFailed();
        return;
    }
    if (length > OtpChecks::OzmiraOfflinePasswordLength) {
        WipeText(answer.text);
        m_user.ShowMessage(
            wxGetTranslation(InvalidOzmiraCaption), wxGetTranslation(InvalidOzmiraText), MessageIcon::Error);
        return;
    }
    // The offline password itself is the envelope's inner key.
    std::string innerKey = ToUtf8(answer.text);
    WipeText(answer.text);
    FinishOffline(OzmiraOffline, std::move(innerKey), body);
}

void LocalDataOpener::OpenYubiKeyOffline(const std::string& body)
{
    SecondFactorRequest request;
    request.kind = SecondFactorKind::YubiKey;
    request.offline = true;
    SecondFactorAnswer answer = m_user.AskSecondFactor(request);
    // Unlike Ozmira offline, a cancelled prompt here also shows the decryption failure.
    if (!answer.accepted || !OtpChecks::IsOtpValid(answer.text)) {
        WipeText(answer.text);
        ShowDecryptionFailed();
        return;
    }
    // Only the key's identity counts, so any one-time password of the same
    // YubiKey opens the file.
    const wxString identity = answer.text.Left(YubiKeyIdentityLength);
    WipeText(answer.text);
    // The key is the SHA-256 hex of DerivePasswordHash over the fixed YubiKeyOfflineConstant and
    // the 12-character identity. For a 44-character one-time password, only its first 12
    // characters reach this line.
    wxString key = Sha256Hex(DerivePasswordHash(wxString::FromUTF8(YubiKeyOfflineConstant), identity));
    std::string innerKey = ToUtf8(key);
    WipeText(key);
    FinishOffline(YubiKeyOffline, std::move(innerKey), body);
}

void LocalDataOpener::FinishOffline(const std::string& kind, std::string innerKey, const std::string& body)
{
    // The envelope kind is staged before decryption, so the hand-over knows which second factor
    // the document came through.
    OpenHandOver(m_properties).StageEncryptedDataType(wxString::FromUTF8(kind.c_str()));
    OpenEnvelopeBody(std::move(innerKey), body);
}

void LocalDataOpener::OpenEnvelopeBody(std::string innerKey, const std::string& body)
{
    // The inner key is wiped as soon as decryption has used it.
    std::string inner = DecryptEnvelope(innerKey, body, false);
    SecureWipe(innerKey);
    // A wrong factor decrypts to noise. Behind the declaration that noise can
    // still parse as some XML element, so it is stopped here: nothing is
    // loaded and no box is shown, as for any document without a vault.
    if (!IsEnvelopeDocument(inner)) {
        SecureWipe(inner);
        return;
    }
    // The envelope holds the document without its declaration.
    std::string text;
    // Reserving the exact size means the append does not reallocate and leave a copy of the text
    // in freed memory.
    text.reserve(std::strlen(XML_DECLARATION) + inner.size());
    text.append(XML_DECLARATION).append(inner);
    SecureWipe(inner);
    SendXmlToCaller(std::move(text));
}

void LocalDataOpener::OpenOnline(const std::string& kind, const std::string& body, const wxString& email)
{
    // Cancelling an Ozmira prompt returns silently. A YubiKey prompt's cancel falls into the
    // failure message below.
    const bool ozmira = kind == OzmiraOnline;
    SecondFactorRequest request;
    request.kind = ozmira ? SecondFactorKind::Ozmira : SecondFactorKind::YubiKey;
    request.offline = false;
    SecondFactorAnswer answer = m_user.AskSecondFactor(request);
    if (ozmira && !answer.accepted)
        return;
    // Ozmira only needs an entered one-time password, while YubiKey needs a valid one.
    const bool usable =
        ozmira ? OtpChecks::IsOtpEntered(answer.text) : answer.accepted && OtpChecks::IsOtpValid(answer.text);
    if (!usable) {
        WipeText(answer.text);
        ShowDecryptionFailed();
        return;
    }

    // The envelope body is kept in the properties under EncryptedOnlineDataKey while the server
    // checks the one-time password, and the progress display stays open until the answer comes.
    m_user.ShowProgress();
    m_properties.SetString(EncryptedOnlineDataKey, FromUtf8(body.data(), body.size()));
    OpenHandOver(m_properties).StageEncryptedDataType(wxString::FromUTF8(kind.c_str()));

    std::map<wxString, wxString> fields;
    fields[wxS("email")] = email;
    // The field name and the server command both follow the kind, with "ozmiraotp" paired with
    // "fobbetverifyozmiraotp" and "yubikeyotp" paired with "fobbetverifyyubikeyotp".
    fields[ozmira ? wxS("ozmiraotp") : wxS("yubikeyotp")] = answer.text;
    WipeText(answer.text);
    m_user.PostServerRequest(ozmira ? wxS("fobbetverifyozmiraotp") : wxS("fobbetverifyyubikeyotp"), fields);
}
