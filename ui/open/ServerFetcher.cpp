/*
 * Runs opening a vault from the service. StartFetch stores the derived key, the password hash and
 * the email in Properties, then posts the get-data command. Events sends each reply to
 * OnGetDataAck or OnVerifyOtpAck. A get-data reply either hands the vault over through
 * ReceiveVault, asks for a second factor and posts the command again with the answer, or shows a
 * field error or a message box. A verify reply carries a key that opens the envelope body kept in
 * Properties, and that entry is cleared here. StartFetch must run before any reply, because the
 * handlers read back what it stored.
 */
#include "ui/open/ServerFetcher.h"

#include "app/Diagnostics.h"
#include "app/FileHelpers.h"
#include "app/OpenHandOver.h"
#include "app/Properties.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "messaging/XmlData.h"
#include "messaging/wxEVENT.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/OpenUser.h"
#include "ui/open/OtpChecks.h"
#include "ui/open/SecretText.h"
#include "vault/DataFile.h"

#include <wx/translation.h>

#include <map>
#include <memory>
#include <utility>

const wxString ServerFetcher::ConnectivityFailureCaption = wxS("Internet Connectivity Failure");
const wxString ServerFetcher::RestrictedAccessCaption = wxS("Restricted Access");
const wxString ServerFetcher::MultifactorErrorCaption = wxS("Multifactor Authentication Error");
const wxString ServerFetcher::UnknownEmailText = wxS("This email is invalid.\nPlease enter a different email.");
const wxString ServerFetcher::WrongPasswordText =
    wxS("This password is incorrect.\nPlease enter a correct password\nand double check your email.");
// These entries outlive a single reply: StartFetch writes them, and AskSecondFactor and
// ReceiveVault read them when later replies arrive.
const wxString ServerFetcher::EmailKey = wxS("emailtemptessarin");
const wxString ServerFetcher::KeyKey = wxS("keyhextemptessarin");
const wxString ServerFetcher::PasswordHashKey = wxS("passwordhashtemp");

namespace {

// Each ack is its command with "ack" appended. Only the get-data command is posted from this file.
const wxString GetDataCommand = wxS("fobbetgetdata");
const wxString GetDataAck = wxS("fobbetgetdataack");
const wxString VerifyOzmiraAck = wxS("fobbetverifyozmiraotpack");
const wxString VerifyYubiKeyAck = wxS("fobbetverifyyubikeyotpack");

// The %d receives the transport code passed to ShowConnectivityFailure, not the "rc" attribute of
// the reply's XML.
const wxString ConnectivityFailureFormat = wxS(
    "We could not connect to the Internet.\nPlease check your Internet settings and try again.\nError: frameopen(%d)");
const wxString RestrictedAccessText =
    wxS("We could not log you in to your account, because your IP address has changed.");
const wxString MultifactorErrorText =
    wxS("We could not log you in to your account, due to a multifactor authentication error.");

using Fields = std::map<wxString, wxString>;

// The reply's parsed response; the reply's receiver owns it.
std::unique_ptr<XmlData> TakeResponse(wxEVENT& message)
{
    // A reply without "_xmldata" gives a null pointer. GetXMLRC accepts null and returns empty, so
    // neither handler dereferences it.
    XmlData* response = nullptr;
    if (message.pointers.count(wxS("_xmldata")) != 0)
        response = static_cast<XmlData*>(message.TakePointerParam(wxS("_xmldata")));
    // ReportError reports when its first argument is false, as in the error paths below.
    ReportError(response != nullptr, wxS("m_xmldata is NULL"));
    return std::unique_ptr<XmlData>(response);
}

// An absent attribute and an empty one both return an empty string.
wxString Attribute(const XmlData::AttributeTable& table, const wxString& name)
{
    const auto found = table.find(name);
    return found == table.end() ? wxString() : found->second;
}

// Converted in place: the "xml" value is the whole vault, not worth a copy.
std::string AttributeUtf8(const XmlData::AttributeTable& table, const char* name)
{
    // The table is keyed by wide names, so the narrow name is widened for the lookup. An absent
    // attribute gives an empty std::string.
    const auto found = table.find(wxString::FromUTF8(name));
    return found == table.end() ? std::string() : ToUtf8(found->second);
}

// An answer that must carry exactly one "data" row; reports otherwise. Null
// when there is no row at all.
const XmlData::AttributeTable* DataRow(const XmlData& response, const wxString& command)
{
    // Several rows are reported but not rejected, and the first one is still used. Only zero rows
    // return null.
    ReportError(response.children.size() == 1, command + wxS(" error invalid ok xml"));
    if (response.children.empty())
        return nullptr;
    const XmlData::AttributeTable& row = response.children.front();
    // A row with some other "_name" is reported, yet it is still returned and read.
    ReportError(Attribute(row, wxS("_name")) == wxS("data"), command + wxS(" error invalid ok row xml"));
    return &row;
}

// A comma after every value, the last one included.
wxString GridResponse(const std::array<wxString, 4>& cells)
{
    // Example: cells "A", "B", "C", "D" give "A,B,C,D,".
    wxString response;
    for (const wxString& cell : cells)
        response += cell + wxS(",");
    return response;
}

// The only check on a grid answer is that no cell is empty.
bool GridComplete(const std::array<wxString, 4>& cells)
{
    for (const wxString& cell : cells) {
        if (cell.empty())
            return false;
    }
    return true;
}

// Both the text and all four cells are wiped, whichever kind of factor was asked for.
void WipeAnswer(SecondFactorAnswer& answer)
{
    WipeText(answer.text);
    for (wxString& cell : answer.gridCells)
        WipeText(cell);
}

}  // namespace

ServerFetcher::ServerFetcher(Properties& properties, OpenUser& user) : m_properties(properties), m_user(user)
{
}

void ServerFetcher::StartFetch(const wxString& email, const wxString& password)
{
    // Properties keeps its own copy of the key for ReceiveVault, so the local copy is wiped once
    // it is stored.
    wxString key = DeriveKeyHex(email, password);
    const wxString hash = DerivePasswordHash(email, password);
    m_properties.SetString(PasswordHashKey, hash);
    m_properties.SetString(KeyKey, key);
    m_properties.SetString(EmailKey, email);
    WipeText(key);
    // Cleared so the first factor demand of this fetch is not shown as a refusal.
    m_factorSent = false;
    m_user.ShowProgress();

    Fields fields;
    fields[wxS("email")] = email;
    fields[wxS("passwordhash")] = hash;
    fields[wxS("uuid")] = GetUniqueId();
    fields[wxS("mobile")] = wxS("1");
    m_user.PostServerRequest(GetDataCommand, fields);
}

bool ServerFetcher::Events(wxEVENT& message)
{
    // Returns true for the three commands it handles, so the caller can stop dispatching them.
    const wxString command = message.GetStringParam(wxS("cmd"));
    if (command == GetDataAck) {
        OnGetDataAck(message);
        return true;
    }
    if (command == VerifyOzmiraAck || command == VerifyYubiKeyAck) {
        OnVerifyOtpAck(message);
        return true;
    }
    return false;
}

wxString ServerFetcher::GetXMLRC(const XmlData* response)
{
    // A null response and a root without "rc" both yield empty, and no caller treats empty as
    // "OK".
    if (response) {
        const auto rc = response->attributes.find(wxS("rc"));
        if (rc != response->attributes.end())
            return rc->second;
    }
    ReportError(false, wxS("GetXMLRC failed"));
    return wxString();
}

void ServerFetcher::ShowConnectivityFailure(int32_t rc)
{
    m_user.ShowMessage(wxGetTranslation(ConnectivityFailureCaption),
        wxString::Format(wxGetTranslation(ConnectivityFailureFormat), static_cast<int>(rc)), MessageIcon::Error);
}

void ServerFetcher::OnGetDataAck(wxEVENT& message)
{
    // Progress is closed before any outcome, including the early return on a transport failure.
    m_user.CloseProgress();
    // A nonzero value means the request itself failed. The service's answer code is read from the
    // XML afterwards.
    const int32_t rc = message.GetLongParam(wxS("rc"));
    if (rc != 0) {
        ShowConnectivityFailure(rc);
        return;
    }
    std::unique_ptr<XmlData> response = TakeResponse(message);
    const wxString result = GetXMLRC(response.get());
    if (result == wxS("OK")) {
        ReceiveVault(std::move(response));
    } else if (result == wxS("SERVER_yubikeyreqd") || result == wxS("SERVER_ozmirareqd") ||
        result == wxS("SERVER_gridreqd")) {
        // The dereference is sound here: GetXMLRC returns a non-empty code only when the response
        // is not null.
        AskSecondFactor(result, *response);
    } else if (result == wxS("SERVER_usernamewrong")) {
        m_user.ShowFieldError(OpenField::Email, wxGetTranslation(UnknownEmailText));
    } else if (result == wxS("SERVER_passwordwrong")) {
        m_user.ShowFieldError(OpenField::Password, wxGetTranslation(WrongPasswordText));
    } else if (result == wxS("SERVER_iprestricted")) {
        m_user.ShowMessage(
            wxGetTranslation(RestrictedAccessCaption), wxGetTranslation(RestrictedAccessText), MessageIcon::Error);
    } else {
        // Unknown codes and an empty code (no XML at all) are only reported. Progress is already
        // closed and the user sees nothing more.
        ReportError(false, wxString::Format(wxS("fobbetgetdataack error invalid xmlrc=%s"), result));
    }
}

void ServerFetcher::AskSecondFactor(const wxString& result, const XmlData& response)
{
    SecondFactorRequest request;
    // The account name comes from the stored email, so StartFetch must have run before this.
    request.accountName = m_properties.GetString(EmailKey, NO_DEFAULT);
    request.offline = false;
    // Example: the first demand finds m_factorSent false. Once an answer is posted it becomes
    // true, so the next demand shows the refusal line.
    request.previousRefused = m_factorSent;
    if (result == wxS("SERVER_yubikeyreqd")) {
        request.kind = SecondFactorKind::YubiKey;
    } else if (result == wxS("SERVER_ozmirareqd")) {
        request.kind = SecondFactorKind::Ozmira;
    } else {
        // A grid demand without its challenge row cannot be answered.
        if (response.children.empty()) {
            // The flow ends here without posting. Progress is already closed, and only a report is
            // made.
            ReportError(false, wxS("fobbetgetdataack error missing grid challenge"));
            return;
        }
        request.kind = SecondFactorKind::Grid;
        // The challenge is the "challenge" attribute of the first row, and is empty when that
        // attribute is absent.
        request.challenge = Attribute(response.children.front(), wxS("challenge"));
    }

    SecondFactorAnswer answer = m_user.AskSecondFactor(request);
    // Cancel ends the flow with no message and no request. m_factorSent is left as it was.
    if (!answer.accepted) {
        WipeAnswer(answer);
        return;
    }
    Fields fields;
    // All three factor fields are always sent, and only the one for the asked kind is filled in.
    fields[wxS("yubikeyotp")] = wxString();
    fields[wxS("ozmiraotp")] = wxString();
    fields[wxS("gridresponse")] = wxString();
    bool usable = false;
    switch (request.kind) {
    case SecondFactorKind::YubiKey:
        // The one-time password must be exactly OtpChecks::YubiKeyOtpLength (44) characters. An
        // Ozmira answer only has to be non-empty.
        usable = OtpChecks::IsOtpValid(answer.text);
        fields[wxS("yubikeyotp")] = answer.text;
        break;
    case SecondFactorKind::Ozmira:
        usable = OtpChecks::IsOtpEntered(answer.text);
        fields[wxS("ozmiraotp")] = answer.text;
        break;
    case SecondFactorKind::Grid:
        usable = GridComplete(answer.gridCells);
        fields[wxS("gridresponse")] = GridResponse(answer.gridCells);
        break;
    }
    // The answer is wiped once its values have been copied into the fields, on both the usable and
    // the unusable path.
    WipeAnswer(answer);
    if (!usable) {
        // A temporary opener is built only for its failure box. An unusable answer is never sent.
        LocalDataOpener(m_properties, m_user).ShowDecryptionFailed();
        return;
    }
    fields[wxS("email")] = request.accountName;
    // The password itself is not kept, so the hash stored by StartFetch is sent again.
    fields[wxS("passwordhash")] = m_properties.GetString(PasswordHashKey, NO_DEFAULT);
    fields[wxS("mobile")] = wxS("1");
    m_user.ShowProgress();
    // Set before posting, so a reply that demands a factor again is seen as a refusal.
    m_factorSent = true;
    m_user.PostServerRequest(GetDataCommand, fields);
}

void ServerFetcher::ReceiveVault(std::unique_ptr<XmlData> response)
{
    // An "OK" without its data row is treated like any unexpected answer.
    const XmlData::AttributeTable* row = DataRow(*response, GetDataAck);
    // Progress is already closed, so a missing data row ends the open with nothing but the report
    // from DataRow.
    if (!row)
        return;
    ServiceDataRow data;
    // The row's flags and secrets go to BuildEncryptedCopy as UTF-8 strings.
    data.yubikeyenabled = AttributeUtf8(*row, "yubikeyenabled");
    data.ozmiraenabled = AttributeUtf8(*row, "ozmiraenabled");
    data.yubikeyofflineok = AttributeUtf8(*row, "yubikeyofflineok");
    data.ozmiraofflineok = AttributeUtf8(*row, "ozmiraofflineok");
    data.yubikeypasswordhash = AttributeUtf8(*row, "yubikeypasswordhash");
    data.ozmirapassword = AttributeUtf8(*row, "ozmirapassword");
    data.otpsecretenckey = AttributeUtf8(*row, "otpsecretenckey");
    // The document arrives as UTF-8 (a large value) and stays so.
    std::string document = response->TakeUtf8Value(0, wxS("xml"));
    // Nothing more is needed from the answer.
    response.reset();

    // Called before BuildEncryptedCopy, so the credentials are remembered even when building the
    // copy fails.
    m_user.RememberCredentials();
    wxString key = m_properties.GetString(KeyKey, NO_DEFAULT);

    // The narrow key exists only for BuildEncryptedCopy and is wiped right after it, whether or
    // not the copy was built.
    std::string keyhex = ToUtf8(key);
    std::string copy;
    std::string kind;
    const bool built = BuildEncryptedCopy(data, document, keyhex, copy, kind);
    // The key and the secrets from the row are wiped on both the success path and the failure
    // path.
    SecureWipe(keyhex);
    SecureWipe(data.yubikeypasswordhash);
    SecureWipe(data.ozmirapassword);
    SecureWipe(data.otpsecretenckey);
    // On failure the key and the document are wiped and no document is handed over. Only the
    // multifactor box appears.
    if (!built) {
        WipeText(key);
        SecureWipe(document);
        m_user.ShowMessage(
            wxGetTranslation(MultifactorErrorCaption), wxGetTranslation(MultifactorErrorText), MessageIcon::Error);
        return;
    }
    // The key for the parser, and the encrypted copy for an export: handed
    // over only once the vault is shown.
    OpenHandOver handOver(m_properties);
    // The credentials are staged before HandOverDocument, in keeping with the comment above.
    handOver.StageCredentials(m_properties.GetString(EmailKey, NO_DEFAULT), key);
    // The key is wiped only after staging has received it.
    WipeText(key);
    // The kind comes back from BuildEncryptedCopy as UTF-8 and is widened for staging.
    handOver.StageEncryptedCopy(std::move(copy), wxString::FromUTF8(kind.c_str()));
    m_user.HandOverDocument(std::move(document));
}

// The answer to an online envelope's one-time password: its "otpsecretkey"
// opens the envelope body kept in "encryptedonlinedata".
void ServerFetcher::OnVerifyOtpAck(wxEVENT& message)
{
    m_user.CloseProgress();
    const int32_t rc = message.GetLongParam(wxS("rc"));
    if (rc != 0) {
        ShowConnectivityFailure(rc);
        return;
    }
    const std::unique_ptr<XmlData> response = TakeResponse(message);
    LocalDataOpener opener(m_properties, m_user);
    // Any code other than "OK", including an empty one from a missing reply, shows the decryption
    // failure. The stored envelope body is left in place.
    if (GetXMLRC(response.get()) != wxS("OK")) {
        opener.ShowDecryptionFailed();
        return;
    }
    // The label appears only in reports and stands for both verify replies.
    const XmlData::AttributeTable* row = DataRow(*response, wxS("fobbetverifyXXXotpack"));
    // Without a row, an empty key goes on to OpenEnvelopeBody.
    std::string key = row ? AttributeUtf8(*row, "otpsecretkey") : std::string();
    const wxString data = m_properties.GetString(LocalDataOpener::EncryptedOnlineDataKey, NO_DEFAULT);
    // The body is read first and then cleared, so the property is emptied before the outcome of
    // the open is known.
    m_properties.SetString(LocalDataOpener::EncryptedOnlineDataKey, wxString());
    opener.OpenEnvelopeBody(std::move(key), ToUtf8(data));
}
