#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>

class OpenUser;
class Properties;
class wxEVENT;
struct XmlData;

// Opening the vault from the service, and the service's half of opening a
// data file whose envelope needs an online check. Runs wherever the open
// window's replies are dispatched (the GUI thread, or fobbet-cli's loop);
// asks the user for second factors and shows results through OpenUser.
class ServerFetcher {
public:
    // Captions and texts this flow shows (before translation).
    static const wxString ConnectivityFailureCaption;  // "Internet Connectivity Failure"
    static const wxString RestrictedAccessCaption;  // "Restricted Access"
    static const wxString MultifactorErrorCaption;  // "Multifactor Authentication Error"
    static const wxString UnknownEmailText;
    static const wxString WrongPasswordText;

    // Properties read here, set when Open was pressed.
    static const wxString EmailKey;  // "emailtemptessarin"
    static const wxString KeyKey;  // "keyhextemptessarin"
    static const wxString PasswordHashKey;  // "passwordhashtemp"

    ServerFetcher(Properties& properties, OpenUser& user);

    // Open with loading from the service: derives the vault key and the
    // login hash, keeps them with the email in the properties above, shows
    // progress and sends the first "fobbetgetdata".
    void StartFetch(const wxString& email, const wxString& password);

    // The open window's replies: "fobbetgetdataack" and the two one-time
    // password answers. False (and nothing done) for any other command.
    bool Events(wxEVENT& message);

    // The root's "rc"; empty (with a report) when it has none.
    static wxString GetXMLRC(const XmlData* response);

private:
    void OnGetDataAck(wxEVENT& message);
    void OnVerifyOtpAck(wxEVENT& message);
    void AskSecondFactor(const wxString& result, const XmlData& response);
    void ReceiveVault(std::unique_ptr<XmlData> response);
    void ShowConnectivityFailure(int32_t rc);

    Properties& m_properties;
    OpenUser& m_user;
    // A second factor was sent since the fetch started: a further demand
    // means the service refused it.
    bool m_factorSent = false;
};
