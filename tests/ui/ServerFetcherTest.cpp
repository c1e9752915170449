/*
 * Exercises the server fetch and the online-envelope open end to end against a local TestService.
 * Each case builds a ServiceAccount, starts the service, points URLPrefix2 at it and wires a
 * WindowUser. That user records everything the flows show, through FakeUser, and relays their
 * server requests over a real ThreadSend pipeline, feeding the answers back into
 * ServerFetcher::Events. A case starts a flow, pumps events until every posted request has been
 * answered, and then checks the recorded messages, documents, second-factor demands and request
 * fields, and the staged properties. Looping tests call Start again for each case and stop the
 * service at the end of it.
 */
#include "ui/open/ServerFetcher.h"
#include "app/FileHelpers.h"
#include "app/OpenHandOver.h"
#include "app/Properties.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "messaging/ThreadSend.h"
#include "tests/messaging/PipelineHarness.h"
#include "tests/support/DiagnosticsFixture.h"
#include "tests/ui/FakeUser.h"
#include "tests/ui/VaultFixture.h"
#include "tools/testservice/TestService.h"
#include "ui/open/LocalDataOpener.h"

#include <fstream>

namespace {

// The same email feeds both the key and the password-hash derivation, so the hash the service
// stores matches the one the fetcher sends.
const std::string Email = "Owner@Fobbet.example";
const wxString Password = wxS("Tr0ub4dor & 3");
// It is 44 characters long: its first 12 are registered as the account's YubiKey id, and the "43
// characters" case drops the first character to make the answer unusable.
const std::string YubiKeyOtp = "ccccccbtkvdelhbhitgtcviuhdcfnbtujlhjbvkfjgdl";
// Sixty-four characters, 32 'a' then 32 'b'. They differ from OtpSecretKey, so an envelope made
// with this key does not open with the key the service returns.
const std::string InnerKey = std::string(32, 'a') + std::string(32, 'b');
// The account's OTP secret key, which the service hands back when a one-time password for an
// online envelope is verified.
const std::string OtpSecretKey = std::string(64, 'c');
// The text expected under the "Decryption Failed" caption when a second-factor answer is
// incomplete or refused.
const wxString DecryptionFailedText = wxS("We could not decrypt the specified file with the credentials you provided.\n"
                                          "Please ensure your credentials are correct.");

// Converts UTF-8 test values so that they compare equal with the wxString values the flows record.
wxString Wide(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

// Passing accepted as false models the user cancelling the one-time-password prompt.
SecondFactorAnswer Otp(const std::string& text, bool accepted = true)
{
    SecondFactorAnswer answer;
    answer.accepted = accepted;
    answer.text = Wide(text);
    return answer;
}

// Always accepted; leaving one of the four cells empty gives the "grid incomplete" case.
SecondFactorAnswer Grid(const char* a, const char* b, const char* c, const char* d)
{
    SecondFactorAnswer answer;
    answer.accepted = true;
    answer.gridCells = {Wide(a), Wide(b), Wide(c), Wide(d)};
    return answer;
}

// Plays the open window: sends the flows' requests through a real pipeline
// and hands the answers (event id 18) to the fetcher.
class WindowUser : public FakeUser, public wxEvtHandler {
public:
    // Only answers carrying id 18 reach Events, which is the id every request below names as its
    // caller.
    WindowUser(Properties& properties) : m_pipeline(properties) { Bind(wxEVT_MESSAGE, &WindowUser::Events, this, 18); }
    // Drops answers still queued for this handler so none is dispatched after the user is gone.
    ~WindowUser() override { DeletePendingEvents(); }

    void PostServerRequest(const wxString& command, const std::map<wxString, wxString>& fields) override
    {
        // Recording comes first, so serverRequests holds exactly the fields the flow asked for,
        // which the tests compare map against map.
        FakeUser::PostServerRequest(command, fields);
        wxEVENT request(0);
        for (const auto& field : fields)
            request.SetStringParam(field.first, field.second);
        // The answer comes back to this handler under id 18, named after the command with "ack"
        // appended.
        request.SetCaller(this, 18, command + wxS("ack"));
        // Counted before posting, so WaitUntilAnswered treats the request as pending from the
        // moment it is posted.
        ++m_unanswered;
        m_pipeline.Post(command, request);
    }

    // Dispatches answers until every request was answered.
    bool WaitUntilAnswered()
    {
        // The 30-second deadline makes a stalled pipeline fail the assertion in Fetch instead of
        // hanging the test. The loop polls every 2 ms.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_unanswered > 0 && std::chrono::steady_clock::now() < deadline) {
            DispatchPendingEvents();
            wxMilliSleep(2);
        }
        return m_unanswered == 0;
    }

    // Set by the fixture right after the fetcher is built. Events dereferences it, so it must be
    // set before any answer can be dispatched.
    ServerFetcher* fetcher = nullptr;

private:
    void Events(wxEVENT& message)
    {
        // Decrementing before forwarding matters: if the fetcher posts a follow-up request from
        // inside Events, the count rises again, and the wait continues through multi-step
        // second-factor flows.
        --m_unanswered;
        fetcher->Events(message);
    }

    ThreadSend m_pipeline;
    int m_unanswered = 0;
};

class ServerFetcherTest : public DiagnosticsFixture {
protected:
    // The hex vault key derived from the account's email and password. The fetcher is expected to
    // stage this value as keyhextemp.
    ServerFetcherTest() : key(ToUtf8(DeriveKeyHex(Wide(Email), Password))) {}

    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        xml = VaultFixture::SampleXml(key);
    }
    void TearDown() override
    {
        // The fetcher is released before the user because it was constructed with a reference to
        // that user.
        fetcher.reset();
        user.reset();
        if (service)
            service->Stop();
        DiagnosticsFixture::TearDown();
    }

    ServiceAccount Account() const
    {
        // A single account that can answer every second factor. The grid response "7,3,9,1," is
        // the four Grid cells 7, 3, 9 and 1, each followed by a comma. No factor is set here; the
        // tests assign account.factor where they need one.
        ServiceAccount account;
        account.email = Email;
        account.passwordHash = ToUtf8(DerivePasswordHash(Wide(Email), Password));
        account.vaultXml = xml;
        account.otpSecretKey = OtpSecretKey;
        account.ozmiraOtps = {"123456"};
        account.yubikeyIds = {YubiKeyOtp.substr(0, 12)};
        account.gridChallenge = "A1 B2 C3 D4";
        account.gridResponse = "7,3,9,1,";
        return account;
    }

    void Start(const ServiceAccount& account)
    {
        service = std::make_unique<TestService>(std::vector<ServiceAccount>{account});
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
        // The fetcher is constructed only after this property names the running service.
        properties.SetString(wxS("URLPrefix2"), Wide(service->BaseUrl()));
        user = std::make_unique<WindowUser>(properties);
        fetcher = std::make_unique<ServerFetcher>(properties, *user);
        user->fetcher = fetcher.get();
    }

    void Fetch(const wxString& password = Password)
    {
        // Defaults to the account's own password. The ASSERT below ends only this helper, so a
        // timeout still lets the test continue to its own checks.
        fetcher->StartFetch(Wide(Email), password);
        ASSERT_TRUE(user->WaitUntilAnswered());
    }

    void ExpectOnlyMessage(const wxString& caption, const wxString& text) const
    {
        // Exactly one box, with the error icon and the given caption and text, and no document
        // opened.
        ASSERT_EQ(user->messages.size(), 1u);
        EXPECT_EQ(user->messages[0].caption, caption);
        EXPECT_EQ(user->messages[0].text, text);
        EXPECT_EQ(user->messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(user->documents.empty());
    }

    // A missing property reads as an empty string, so absence is checked against "".
    std::string Property(const char* name) const { return ToUtf8(properties.GetString(Wide(name), wxString())); }

    std::string key;
    std::string xml;
    Properties properties;
    std::unique_ptr<TestService> service;
    std::unique_ptr<WindowUser> user;
    std::unique_ptr<ServerFetcher> fetcher;
};

}  // namespace

TEST_F(ServerFetcherTest, AccountWithoutSecondFactorGetsItsVaultInOneRequest)
{
    Start(Account());
    wxString folder;
    ASSERT_TRUE(GetDataFolder(folder));
    // The uuid field takes the first token of the file: "install-42 rest\n" is expected to yield
    // "install-42".
    std::ofstream(ToUtf8(folder) + "ts.uid") << "install-42 rest\n";

    Fetch();

    EXPECT_TRUE(user->messages.empty());
    ASSERT_EQ(user->documents.size(), 1u);
    EXPECT_EQ(user->documents[0], xml);
    EXPECT_EQ(user->credentialsRemembered, 1);
    EXPECT_FALSE(user->progressShown);
    // With no second factor, a single request both authenticates and returns the vault, and no
    // progress is left showing.
    ASSERT_EQ(user->serverRequests.size(), 1u);
    const std::map<wxString, wxString> expected = {
        {wxS("email"), Wide(Email)},
        {wxS("passwordhash"), DerivePasswordHash(Wide(Email), Password)},
        {wxS("uuid"), wxS("install-42")},
        {wxS("mobile"), wxS("1")},
    };
    EXPECT_EQ(user->serverRequests[0].fields, expected);
    // The first request seen by the service uses the command fobbetgetdata.
    EXPECT_EQ(service->Requests().at(0).Field("cmd"), "fobbetgetdata");

    // Staged for the opener; nothing is handed over before the vault is shown.
    EXPECT_EQ(Property("keyhextemp"), key);
    EXPECT_EQ(Property("emailtemp"), Email);
    EXPECT_EQ(Property("encrypteddatatypetemp"), "");
    EXPECT_EQ(properties.GetBytes(wxS("encrypteddatatemp")), Encrypt(key, xml));
    // Only the temp names are written here; the hand-over names stay absent until the vault is
    // shown.
    for (const wxChar* handedOver : {wxS("keyhex"), wxS("email"), wxS("encrypteddatatype")})
        EXPECT_FALSE(properties.HasString(handedOver)) << handedOver;
    EXPECT_EQ(properties.GetBytes(wxS("encrypteddata")), "");
}

TEST_F(ServerFetcherTest, RefusalsShowTheirTextsAndRememberNothing)
{
    const struct {
        const char* label;
        std::string email;
        wxString password;
        bool restricted;
        OpenField field;
        wxString text;
    } cases[] = {
        {"unknown email", "someone@else.example", Password, false, OpenField::Email,
            wxS("This email is invalid.\nPlease enter a different email.")},
        {"wrong password", Email, wxS("guess"), false, OpenField::Password,
            wxS("This password is incorrect.\nPlease enter a correct password\nand double check your email.")},
        {"restricted address", Email, Password, true, OpenField::Email, wxString()},
    };
    // Start creates a fresh user for each case, so its recorded lists start empty. The properties
    // object is shared between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ServiceAccount account = Account();
        account.ipRestricted = c.restricted;
        Start(account);
        fetcher->StartFetch(Wide(c.email), c.password);
        ASSERT_TRUE(user->WaitUntilAnswered());

        EXPECT_TRUE(user->documents.empty());
        EXPECT_EQ(user->credentialsRemembered, 0);
        EXPECT_FALSE(user->progressShown);
        // A refusal stages no key.
        EXPECT_FALSE(properties.HasString(wxS("keyhextemp")));
        // A restricted address is reported in a message box, while a bad email or password is
        // reported as a single error on the matching field.
        if (c.restricted) {
            ExpectOnlyMessage(wxS("Restricted Access"),
                wxS("We could not log you in to your account, because your IP address has changed."));
            EXPECT_TRUE(user->fieldErrors.empty());
        } else {
            EXPECT_TRUE(user->messages.empty());
            ASSERT_EQ(user->fieldErrors.size(), 1u);
            EXPECT_EQ(user->fieldErrors[0].field, c.field);
            EXPECT_EQ(user->fieldErrors[0].text, c.text);
        }
        service->Stop();
    }
}

TEST_F(ServerFetcherTest, NoUsableAnswerShowsTheConnectivityFailureWithTheCode)
{
    // The service misbehaves for two requests in either mode, and the resulting box ends with the
    // code frameopen(2).
    for (const char* mode : {"status", "wrongroot"}) {
        SCOPED_TRACE(mode);
        Start(Account());
        Misbehaviour trouble;
        trouble.mode = mode;
        trouble.count = 2;
        service->Misbehave(trouble);

        Fetch();

        ExpectOnlyMessage(wxS("Internet Connectivity Failure"),
            wxS("We could not connect to the Internet.\nPlease check your Internet settings and try "
                "again.\nError: frameopen(2)"));
        EXPECT_FALSE(user->progressShown);
        service->Stop();
    }
}

// Each demand of the service is answered through the user; the second
// request carries the answer of that kind and empty ones for the others.
TEST_F(ServerFetcherTest, SecondFactorDemandsAreAskedAndAnswered)
{
    const struct {
        const char* factor;
        SecondFactorKind kind;
        SecondFactorAnswer answer;
        const char* field;
        const char* value;
    } cases[] = {
        {"grid", SecondFactorKind::Grid, Grid("7", "3", "9", "1"), "gridresponse", "7,3,9,1,"},
        {"yubikey", SecondFactorKind::YubiKey, Otp(YubiKeyOtp), "yubikeyotp", YubiKeyOtp.c_str()},
        {"ozmira", SecondFactorKind::Ozmira, Otp("123456"), "ozmiraotp", "123456"},
    };
    // Each case registers one prepared answer, which the single demand consumes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        ServiceAccount account = Account();
        account.factor = c.factor;
        Start(account);
        user->answers.push_back(c.answer);

        Fetch();

        ASSERT_EQ(user->requests.size(), 1u);
        EXPECT_EQ(user->requests[0].kind, c.kind);
        EXPECT_EQ(user->requests[0].accountName, Wide(Email));
        EXPECT_FALSE(user->requests[0].offline);
        // Only the grid demand carries the account's challenge; the other kinds get an empty one.
        EXPECT_EQ(user->requests[0].challenge, c.kind == SecondFactorKind::Grid ? wxS("A1 B2 C3 D4") : wxString());
        ASSERT_EQ(user->serverRequests.size(), 2u);
        // The second request always sends all three answer fields, with only the demanded kind's
        // field filled in.
        std::map<wxString, wxString> expected = {
            {wxS("email"), Wide(Email)},
            {wxS("passwordhash"), DerivePasswordHash(Wide(Email), Password)},
            {wxS("gridresponse"), wxString()},
            {wxS("yubikeyotp"), wxString()},
            {wxS("ozmiraotp"), wxString()},
            {wxS("mobile"), wxS("1")},
        };
        // For example, the grid case fills gridresponse with "7,3,9,1,", built from the cells 7,
        // 3, 9 and 1.
        expected[Wide(c.field)] = Wide(c.value);
        EXPECT_EQ(user->serverRequests[1].fields, expected);
        ASSERT_EQ(user->documents.size(), 1u);
        EXPECT_EQ(user->documents[0], xml);
        EXPECT_TRUE(user->messages.empty());
        service->Stop();
    }
}

TEST_F(ServerFetcherTest, SecondFactorThatIsCancelledIncompleteOrRefused)
{
    const struct {
        const char* label;
        const char* factor;
        std::vector<SecondFactorAnswer> answers;
        size_t requests;
        bool decryptionFailed;
        bool opened;
    } cases[] = {
        {"grid cancelled", "grid", {SecondFactorAnswer()}, 1, false, false},
        {"grid incomplete", "grid", {Grid("7", "", "9", "1")}, 1, true, false},
        {"grid refused, then right", "grid", {Grid("1", "1", "1", "1"), Grid("7", "3", "9", "1")}, 3, false, true},
        {"yubikey cancelled", "yubikey", {Otp(YubiKeyOtp, false)}, 1, false, false},
        {"yubikey 43 characters", "yubikey", {Otp(YubiKeyOtp.substr(1))}, 1, true, false},
        {"ozmira cancelled", "ozmira", {Otp("123456", false)}, 1, false, false},
        {"ozmira empty", "ozmira", {Otp("")}, 1, true, false},
    };
    // The expected server request counts follow from the answers. A cancelled or incomplete answer
    // is never sent, so only the first request goes out. A refused grid answer followed by the
    // right one gives 3 requests: the first request, the refused answer and the accepted answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ServiceAccount account = Account();
        account.factor = c.factor;
        Start(account);
        user->answers.assign(c.answers.begin(), c.answers.end());

        Fetch();

        EXPECT_EQ(user->serverRequests.size(), c.requests);
        // Each prepared answer is consumed by exactly one demand.
        EXPECT_EQ(user->requests.size(), c.answers.size());
        // A demand after an answer was sent says the answer was refused.
        for (size_t i = 0; i < user->requests.size(); ++i)
            EXPECT_EQ(user->requests[i].previousRefused, i > 0) << i;
        EXPECT_EQ(user->documents.size(), c.opened ? 1u : 0u);
        EXPECT_FALSE(user->progressShown);
        // An incomplete answer is reported as a decryption failure, while a cancellation shows
        // nothing.
        if (c.decryptionFailed) {
            ExpectOnlyMessage(wxS("Decryption Failed"), DecryptionFailedText);
        } else {
            EXPECT_TRUE(user->messages.empty());
        }
        service->Stop();
    }
}

// The copy kept for the encrypted export: the vault under the vault key, or
// an envelope of the kind the account's data row asks for.
TEST_F(ServerFetcherTest, EncryptedCopyFollowsTheDataRow)
{
    using Row = std::map<std::string, std::string>;
    // The row chooses the kind: offlineok "1" gives offline and "0" gives online. A YubiKey with
    // no offlineok value is passed over for Ozmira, and "maybe" matches no rule.
    const struct {
        const char* label;
        Row row;
        const char* kind;
        std::string innerKey;
    } cases[] = {
        {"yubikey offline", {{"yubikeyenabled", "1"}, {"yubikeyofflineok", "1"}, {"yubikeypasswordhash", InnerKey}},
            "yubikeyoffline", InnerKey},
        {"yubikey online", {{"yubikeyenabled", "1"}, {"yubikeyofflineok", "0"}, {"otpsecretenckey", InnerKey}},
            "yubikeyonline", InnerKey},
        {"ozmira offline", {{"ozmiraenabled", "1"}, {"ozmiraofflineok", "1"}, {"ozmirapassword", InnerKey}},
            "ozmiraoffline", InnerKey},
        {"yubikey undecided, ozmira online",
            {{"yubikeyenabled", "1"}, {"ozmiraenabled", "1"}, {"ozmiraofflineok", "0"}, {"otpsecretenckey", InnerKey}},
            "ozmiraonline", InnerKey},
        {"no rule applies", {{"yubikeyenabled", "1"}, {"yubikeyofflineok", "maybe"}}, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ServiceAccount account = Account();
        account.dataAttributes = c.row;
        Start(account);
        // Properties persist across cases, so the hand-over is discarded before each fetch to keep
        // one case's staged values from another.
        OpenHandOver(properties).Discard();

        Fetch();

        // The credentials were accepted either way; the key is staged only
        // with a copy to go with it.
        EXPECT_EQ(user->credentialsRemembered, 1);
        // When no rule applies, the credentials are still remembered, but no key is staged and a
        // multifactor error box is shown instead.
        EXPECT_EQ(Property("keyhextemp"), c.kind ? key : "");
        if (!c.kind) {
            ExpectOnlyMessage(wxS("Multifactor Authentication Error"),
                wxS("We could not log you in to your account, due to a multifactor authentication "
                    "error."));
            service->Stop();
            continue;
        }
        ASSERT_EQ(user->documents.size(), 1u);
        EXPECT_EQ(user->documents[0], xml);
        EXPECT_EQ(Property("encrypteddatatypetemp"), c.kind);
        const std::string copy = properties.GetBytes(wxS("encrypteddatatemp"));
        // The copy decrypts under the vault key to "type=<kind>\ndata=" followed by an envelope.
        // For "yubikey offline", the header is "type=yubikeyoffline\ndata=" and the rest opens
        // with InnerKey to give the vault XML.
        const std::string envelope = Decrypt(key, copy.data(), copy.size(), true, false);
        const std::string header = std::string("type=") + c.kind + "\ndata=";
        ASSERT_EQ(envelope.compare(0, header.size(), header), 0) << envelope.substr(0, 40);
        EXPECT_EQ(DecryptEnvelope(c.innerKey, envelope.substr(header.size()), true), xml);
        service->Stop();
    }
}

// A data file whose envelope needs the service: the one-time password is
// verified there and the answer's key opens the file.
TEST_F(ServerFetcherTest, OnlineEnvelopeOpensWithTheKeyTheServiceReturns)
{
    // The fileKey must equal the key the service returns for the file to open. Clearing the
    // account's key makes the service refuse the password. Two "status" failures make the service
    // unreachable.
    const struct {
        const char* label;
        const char* kind;
        SecondFactorAnswer answer;
        std::string fileKey;  // the key the file's envelope was made with
        bool accountHasKey;  // otherwise the service refuses the password
        int transportFailures;
        bool opened;
        const char* caption;  // the one box shown, or none
    } cases[] = {
        {"ozmira", "ozmiraonline", Otp("123456"), OtpSecretKey, true, 0, true, nullptr},
        {"yubikey", "yubikeyonline", Otp(YubiKeyOtp), OtpSecretKey, true, 0, true, nullptr},
        {"ozmira refused", "ozmiraonline", Otp("654321"), OtpSecretKey, true, 0, false, "Decryption Failed"},
        {"no key to give", "yubikeyonline", Otp(YubiKeyOtp), OtpSecretKey, false, 0, false, "Decryption Failed"},
        {"service returns another key", "ozmiraonline", Otp("123456"), InnerKey, true, 0, false, nullptr},
        {"service unreachable", "ozmiraonline", Otp("123456"), OtpSecretKey, true, 2, false,
            "Internet Connectivity Failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ServiceAccount account = Account();
        if (!c.accountHasKey)
            account.otpSecretKey.clear();
        Start(account);
        Misbehaviour trouble;
        trouble.mode = "status";
        trouble.count = c.transportFailures;
        service->Misbehave(trouble);
        const std::string path = home.Path() + "/online_tsn.xml";
        // The file holds an envelope of the case's kind made with fileKey, all encrypted under the
        // vault key, which is the layout the export copy uses.
        std::ofstream(path, std::ios::binary) << Encrypt(key, EncryptEnvelope(c.fileKey, xml, true, c.kind));
        user->answers.push_back(c.answer);

        LocalDataOpener opener(properties, *user);
        // The opener is given the email, the hex vault key and the file path. It asks the user for
        // the one-time password and sends one verification request.
        opener.OpenLocalData(Wide(Email), Wide(key), Wide(path));
        ASSERT_TRUE(user->WaitUntilAnswered());

        // Exactly one request is recorded in every case, including the unreachable one.
        ASSERT_EQ(user->serverRequests.size(), 1u);
        EXPECT_EQ(user->documents.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(user->documents[0], xml);
        }
        if (c.caption) {
            ASSERT_EQ(user->messages.size(), 1u);
            EXPECT_EQ(user->messages[0].caption, Wide(c.caption));
        } else {
            EXPECT_TRUE(user->messages.empty());
        }
        EXPECT_FALSE(user->progressShown);
        // The envelope's kind is staged in every case, whether or not the file opened.
        EXPECT_EQ(Property("encrypteddatatypetemp"), c.kind);
        if (c.caption == nullptr) {
            // Whenever no box was shown, encryptedonlinedata is left empty.
            EXPECT_EQ(Property("encryptedonlinedata"), "");
        }
        service->Stop();
    }
}
