#include "app/Properties.h"
#include "crypto/VaultCrypto.h"
#include "fuzz/FuzzSupport.h"
#include "messaging/ThreadReceive.h"
#include "messaging/wxEVENT.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/OpenUser.h"
#include "ui/open/ServerFetcher.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The key of the online envelope body the verification answers open
// (fuzz/make_corpus.py writes "otpsecretkey" with it).
const char* const kOnlineKey = "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f";
const char* const kOnlineDocument =
    "<response><accounts accts_version=\"12\"><account name=\"\"/></accounts></response>";

// The answers a flow can be waiting for; the first input byte picks one.
const wxChar* const kCommands[] = {
    wxS("fobbetgetdataack"), wxS("fobbetverifyozmiraotpack"), wxS("fobbetverifyyubikeyotpack")};
const int kEventId = 18;

// Answers every question at once, as a user who types well-formed factors.
class ScriptedUser : public OpenUser {
public:
    void ShowMessage(const wxString&, const wxString&, MessageIcon) override {}
    SecondFactorAnswer AskSecondFactor(const SecondFactorRequest& request) override
    {
        SecondFactorAnswer answer;
        answer.accepted = true;
        if (request.kind == SecondFactorKind::YubiKey)
            answer.text = wxS("ccccccfuzzkejhgfedcbajhgfedcbajhgfedcbajhgfe");
        else if (request.kind == SecondFactorKind::Ozmira)
            answer.text = wxS("123456");
        else
            answer.gridCells = {wxS("1"), wxS("2"), wxS("3"), wxS("4")};
        return answer;
    }
    void HandOverDocument(std::string document) override { documents.push_back(std::move(document)); }
    void ShowProgress() override {}
    void CloseProgress() override {}
    void ShowFieldError(OpenField, const wxString&) override {}
    void RememberCredentials() override {}
    void PostServerRequest(const wxString&, const std::map<wxString, wxString>&) override {}

    std::vector<std::string> documents;
};

// Plays the open window: the receive worker's reply goes to the flow.
class Window : public wxEvtHandler {
public:
    Window(Properties& properties, OpenUser& user) : m_fetcher(properties, user)
    {
        Bind(wxEVT_MESSAGE, &Window::OnMessage, this, kEventId);
    }
    ~Window() override { DeletePendingEvents(); }

private:
    void OnMessage(wxEVENT& message) { m_fetcher.Events(message); }

    ServerFetcher m_fetcher;
};

Properties& ReceiveProperties()
{
    static Properties* properties = new Properties();
    return *properties;
}

ThreadReceive& Receiver()
{
    static ThreadReceive* receiver = new ThreadReceive(ReceiveProperties());
    return *receiver;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::UsePrivateHome();
    if (!wxInitialize())
        abort();
    Receiver();
    return 0;
}

// The first byte picks the request the answer belongs to; the rest is the
// answer's body. It goes through the receive worker's parse and reply, then
// through the open flow as the open window runs it, and every document the
// flow hands over is parsed as the main window parses it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::string onlineBody = Encrypt(kOnlineKey, std::string(kOnlineDocument));

    Properties properties;
    properties.SetString(ServerFetcher::EmailKey, wxString::FromUTF8(FuzzSupport::Email));
    properties.SetString(ServerFetcher::KeyKey, wxString::FromUTF8(FuzzSupport::KeyHex));
    properties.SetString(ServerFetcher::PasswordHashKey, wxString(wxS('a'), 64));
    properties.SetString(LocalDataOpener::EncryptedOnlineDataKey, wxString::FromUTF8(onlineBody.c_str()));
    ScriptedUser user;
    Window window(properties, user);

    wxEVENT message(0);
    message.SetCaller(&window, kEventId, kCommands[data[0] % 3]);
    message.SetPointerParam(wxS("__datavector"), new std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    Receiver().ProcessMsg(message);
    wxTheApp->ProcessPendingEvents();

    for (const std::string& document : user.documents) {
        VaultData vault;
        ParseXml(document.c_str(), vault, properties);
    }
    FuzzSupport::ForgetReports();
    return 0;
}
