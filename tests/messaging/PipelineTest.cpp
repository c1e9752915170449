/*
 * Tests the request pipeline against a local test service that holds a fixed set of accounts. Each
 * test starts the service, points the "URLPrefix2" property at it and builds a ThreadSend over
 * those properties. Requests are wxEVENTs whose caller is the fixture's ReplyRecorder; Send posts
 * one, pumps pending events until one more reply arrives, and the test then checks the reply's
 * fields and the requests the service recorded. Misbehaviour settings make the service fail,
 * redirect, hang, delay or answer badly, either for one account or for every request.
 * HostilePipelineTest replaces the service with a bare server whose script writes raw answers, and
 * restores the global HTTP limits afterwards.
 */
#include "app/Properties.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "messaging/ThreadSend.h"
#include "net/Http.h"
#include "tests/messaging/PipelineHarness.h"
#include "tests/support/DiagnosticsFixture.h"
#include "tools/testservice/RawHttpServer.h"
#include "tools/testservice/TestService.h"

#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The account most tests use; Accounts gives it the small vault and no preset session id.
const std::string Plain = "plain@fobbet.example";
const std::string SmallVault = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response accts_version=\"3\"/>";

// Over a megabyte, with characters of two, three and four bytes falling on
// every kind of boundary of the pieces long text is converted in.
std::string HugeVault()
{
    // Dropping the closing "/>" of SmallVault and adding ">" leaves an open response element, so
    // rows can follow and "</response>" can close it at the end.
    std::string xml = SmallVault.substr(0, SmallVault.size() - 2) + ">";
    // The loop runs on the text's size, not on a row count, so the result always passes 1200000
    // bytes; the index keeps every row different.
    for (int i = 0; xml.size() < 1200000; ++i)
        xml += "<account name=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 " + std::to_string(i) + "\"/>";
    return xml + "</response>";
}

// The stored hash comes from the email and the fixed password "pw", the same pair DataRequest
// sends, so requests built there match these accounts.
ServiceAccount Account(const std::string& email, const std::string& vault = SmallVault)
{
    ServiceAccount account;
    account.email = email;
    account.passwordHash = ToUtf8(DerivePasswordHash(wxString::FromUTF8(email.c_str()), wxS("pw")));
    account.vaultXml = vault;
    return account;
}

std::vector<ServiceAccount> Accounts()
{
    // Session ids of 25 and 26 characters sit on either side of the length check in
    // SessionIdFromAnAnswerIsSentBackOnlyWhenLongerThan25.
    ServiceAccount shortSession = Account("short@fobbet.example");
    shortSession.sessionId = std::string(25, 's');
    ServiceAccount longSession = Account("long@fobbet.example");
    longSession.sessionId = std::string(26, 'l');
    // Big enough to arrive in several chunks of a small read size.
    std::string big = SmallVault.substr(0, SmallVault.size() - 2) + ">";
    // Sixty rows of a few dozen bytes each give a couple of kilobytes, which a read size of 256
    // splits into many reads.
    for (int i = 0; i < 60; ++i)
        big += "<account name=\"site " + std::to_string(i) + "\" group=\"g\"/>";
    big += "</response>";
    return {Account(Plain), shortSession, longSession, Account("big@fobbet.example", big),
        Account("huge@fobbet.example", HugeVault())};
}

// count is how many requests misbehave; the tests pass -1 for a service that keeps misbehaving.
Misbehaviour Trouble(const std::string& mode, int count, int status = 500)
{
    Misbehaviour misbehaviour;
    misbehaviour.mode = mode;
    misbehaviour.count = count;
    misbehaviour.status = status;
    return misbehaviour;
}

class PipelineTest : public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        service = std::make_unique<TestService>(Accounts());
        std::string error;
        // Start reports its failure through error, which the assertion prints.
        ASSERT_TRUE(service->Start(error)) << error;
        properties.SetString(wxS("URLPrefix2"), wxString::FromUTF8(service->BaseUrl().c_str()));
        pipeline = std::make_unique<ThreadSend>(properties);
    }
    void TearDown() override
    {
        // The pipeline goes first so that none of its threads is still talking to the service when
        // it stops.
        pipeline.reset();
        service->Stop();
        DiagnosticsFixture::TearDown();
    }

    // A first data request for email, answered to recorder.
    static wxEVENT DataRequest(const std::string& email, ReplyRecorder& to)
    {
        // The id given here is not what the reply carries; SetCaller below names event id 18, the
        // only id ReplyRecorder binds by default.
        wxEVENT request(0);
        request.SetStringParam(wxS("email"), wxString::FromUTF8(email.c_str()));
        request.SetStringParam(wxS("passwordhash"), DerivePasswordHash(wxString::FromUTF8(email.c_str()), wxS("pw")));
        request.SetCaller(&to, 18, wxS("fobbetgetdataack"));
        return request;
    }

    // Sends one request and waits for its final reply.
    const ReplyRecorder::Reply& Send(wxEVENT request, const wxString& command = wxS("fobbetgetdata"))
    {
        // Counting the replies before posting makes the wait be for one more than already
        // recorded, whatever earlier requests in the same test left.
        const size_t before = recorder.replies.size();
        pipeline->Post(command, request);
        EXPECT_TRUE(recorder.WaitFor(before + 1));
        // A failed wait is only recorded by EXPECT_TRUE, so this stops the test before back()
        // would return an older reply or touch an empty list.
        if (recorder.replies.size() <= before)
            throw std::runtime_error("no reply");
        return recorder.replies.back();
    }

    static int32_t Long(const ReplyRecorder::Reply& reply, const char* key)
    {
        return reply.message->GetLongParam(wxString::FromUTF8(key));
    }
    static std::string Text(const ReplyRecorder::Reply& reply, const char* key)
    {
        return ToUtf8(reply.message->GetStringParam(wxString::FromUTF8(key)));
    }

    Properties properties;
    ReplyRecorder recorder;
    std::unique_ptr<TestService> service;
    std::unique_ptr<ThreadSend> pipeline;
};

}  // namespace

// The expected body shows the fields sorted by name, form-encoded (space as "+", "@" as "%40", "&"
// as "%26", ":" as "%3A") with non-ASCII bytes left as they are, and "wxsessid" taken from
// "server_sessionid".
TEST_F(PipelineTest, BodyIsSortedEncodedAndCarriesThePipelinesOwnFields)
{
    properties.SetString(wxS("TessarinAppName"), wxS("fobbet"));
    properties.SetString(wxS("TessarinVersion"), wxS("1.70.1"));
    properties.SetString(wxS("server_sessionid"), wxString(26, 'S'));
    wxEVENT request = DataRequest(Plain, recorder);
    // Removing the hash shows that only fields present in the event are sent.
    request.strings.erase(wxS("passwordhash"));
    request.SetStringParam(wxS("note"), wxString::FromUTF8("a b&c \xc3\xbc"));
    // The caller's value is replaced by the pipeline's own, as the expected body shows.
    request.SetStringParam(wxS("tscompiledate"), wxS("the caller's"));
    // Names starting with an underscore are settings for the pipeline and are left out of the
    // body, as "_retries" below is too.
    request.SetStringParam(wxS("_private"), wxS("never sent"));
    request.SetLongParam(wxS("mobile"), 1);
    request.SetLongParam(wxS("_retries"), 0);

    const ReplyRecorder::Reply& reply = Send(request);

    EXPECT_EQ(Long(reply, "rc"), 0);
    const std::vector<RecordedRequest> received = service->Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target.rfind("/tessarin/api.php?reqid=", 0), 0u) << received[0].target;
    EXPECT_EQ(received[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(received[0].body,
        "cmd=fobbetgetdata&email=plain%40fobbet.example&mobile=1&note=a+b%26c+\xc3\xbc"
        "&tessarinappname=fobbet&tessarinversion=1.70.1&tscompiledate=Oct+27+2010"
        "&tscompiletime=17%3A57%3A31&wxsessid=" +
            std::string(26, 'S'));
}

TEST_F(PipelineTest, SessionIdFromAnAnswerIsSentBackOnlyWhenLongerThan25)
{
    const struct {
        const char* email;
        bool sentBack;
    } cases[] = {{"short@fobbet.example", false}, {"long@fobbet.example", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        // Clearing the property makes every case's first request go out without "wxsessid"; the
        // answer to it then sets the property, and the second request shows whether that id is
        // sent back.
        properties.SetString(wxS("server_sessionid"), wxString());
        service->ClearRequests();
        Send(DataRequest(c.email, recorder));
        Send(DataRequest(c.email, recorder));
        const std::vector<RecordedRequest> received = service->Requests();
        ASSERT_EQ(received.size(), 2u);
        EXPECT_FALSE(received[0].HasField("wxsessid"));
        EXPECT_EQ(received[1].HasField("wxsessid"), c.sentBack);
        // Field gives an empty string for a field that is absent, so the short case expects
        // nothing.
        EXPECT_EQ(received[1].Field("wxsessid"), c.sentBack ? std::string(26, 'l') : std::string());
    }
}

// The huge case checks that a vault of over a megabyte comes back byte for byte after transfer and
// parsing.
TEST_F(PipelineTest, AnswerBecomesRootAttributesAndOneTablePerChild)
{
    const struct {
        const char* email;
        std::string vault;
    } cases[] = {{"plain@fobbet.example", SmallVault}, {"huge@fobbet.example", HugeVault()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        const ReplyRecorder::Reply& reply = Send(DataRequest(c.email, recorder));

        ASSERT_EQ(Long(reply, "rc"), 0);
        EXPECT_EQ(reply.command, wxS("fobbetgetdataack"));
        ASSERT_NE(reply.response, nullptr);
        XmlData& data = *reply.response;
        // The root's attributes plus "_name", which holds the element's name.
        EXPECT_EQ(data.attributes, (XmlData::AttributeTable{{wxS("_name"), wxS("tessarin")}, {wxS("rc"), wxS("OK")}}));
        ASSERT_EQ(data.children.size(), 1u);
        const XmlData::AttributeTable& row = data.children[0];
        EXPECT_EQ(row.at(wxS("_name")), wxS("data"));
        // The large "xml" value is not in the row's table but taken as UTF-8; comparing with ==
        // keeps a failure from printing two megabyte strings.
        EXPECT_TRUE(data.TakeUtf8Value(0, wxS("xml")) == c.vault);
        ASSERT_FALSE(row.at(wxS("server_sessionid")).empty());
        // The pipeline copies the answer's "server_sessionid" into the shared properties.
        EXPECT_EQ(properties.GetString(wxS("server_sessionid"), wxString()), row.at(wxS("server_sessionid")));
    }
}

TEST_F(PipelineTest, FailedAttemptIsRetriedOnceAndTheLastErrorReported)
{
    const struct {
        const char* label;
        Misbehaviour first;  // for the account's requests
        Misbehaviour second;  // for every request, once the first is used up
        int32_t retries;  // -2: the default
        int32_t rc;
        size_t requests;
        const char* errorPart;
    } cases[] = {
        {"one failure", Trouble("status", 1, 503), Misbehaviour(), -2, 0, 2, ""},
        {"two failures", Trouble("status", 1, 503), Trouble("status", 1, 500), -2, 2, 2, "Received statuscode=500"},
        {"no retries", Trouble("status", 1, 503), Misbehaviour(), 0, 2, 1, "Received statuscode=503"},
        {"dropped twice", Trouble("drop", 2), Misbehaviour(), -2, 2, 2, ""},
    };
    // First misbehaviour is for the account, second for every request once the first is used up.
    // "two failures": 503 then 500, so both attempts fail and the last status is reported; "no
    // retries": "_retries" 0 allows a single attempt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        service->ClearRequests();
        ASSERT_TRUE(service->MisbehaveFor(Plain, c.first));
        service->Misbehave(c.second);
        wxEVENT request = DataRequest(Plain, recorder);
        // -2 leaves "_retries" unset, so the pipeline's default applies, which allows one retry in
        // these cases.
        if (c.retries != -2)
            request.SetLongParam(wxS("_retries"), c.retries);

        const ReplyRecorder::Reply& reply = Send(request);

        EXPECT_EQ(Long(reply, "rc"), c.rc);
        const std::vector<RecordedRequest> received = service->Requests();
        ASSERT_EQ(received.size(), c.requests);
        if (c.requests == 2) {
            // Every attempt has its own "reqid", counted on from the last.
            const auto reqid = [](const RecordedRequest& r) {
                // The number after the first '=', as 41 in "/tessarin/api.php?reqid=41".
                return std::stol(r.target.substr(r.target.find('=') + 1));
            };
            EXPECT_EQ(reqid(received[1]), reqid(received[0]) + 1);
        }
        // A successful reply carries no error to check.
        if (c.rc == 0)
            continue;
        EXPECT_FALSE(Text(reply, "errordesc").empty());
        EXPECT_NE(Text(reply, "errordesc").find(c.errorPart), std::string::npos) << Text(reply, "errordesc");
        // A dropped connection has no status text to look for, so only a nonzero errorcode is
        // required.
        if (std::string(c.errorPart).empty()) {
            EXPECT_NE(Long(reply, "errorcode"), 0);
        }
    }
}

TEST_F(PipelineTest, RelativeRedirectGetsAnAttemptOfItsOwn)
{
    Misbehaviour redirect = Trouble("redirect", 1);
    ASSERT_TRUE(service->MisbehaveFor(Plain, redirect));
    wxEVENT request = DataRequest(Plain, recorder);
    // With retries turned off, the second request can only come from following the redirect.
    request.SetLongParam(wxS("_retries"), 0);

    const ReplyRecorder::Reply& reply = Send(request);

    EXPECT_EQ(Long(reply, "rc"), 0);
    const std::vector<RecordedRequest> received = service->Requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].target.rfind("/redirected/tessarin/api.php?reqid=", 0), 0u) << received[1].target;

    // A service that never stops redirecting is given up after ten redirects.
    service->ClearRequests();
    // A count of -1 keeps the service redirecting every request for the account.
    ASSERT_TRUE(service->MisbehaveFor(Plain, Trouble("redirect", -1)));
    EXPECT_EQ(Long(Send(DataRequest(Plain, recorder)), "rc"), 2);
    EXPECT_EQ(service->Requests().size(), 12u);
}

TEST_F(PipelineTest, WatchdogCutsOffAHangingAttemptWhichIsThenRetried)
{
    ASSERT_TRUE(service->MisbehaveFor(Plain, Trouble("hang", 1)));
    wxEVENT request = DataRequest(Plain, recorder);
    // The elapsed time below checks both: at least 2.5 seconds shows the watchdog fired, under 30
    // seconds shows the sixty-second wait never ran out. The hang count of 1 lets the retry
    // succeed.
    request.SetLongParam(wxS("_sendtimeout"), 1);  // watchdog after 3 seconds
    request.SetLongParam(wxS("_rcvtimeout"), 60);  // the exchange itself would wait a minute

    const Clock::time_point start = Clock::now();
    const ReplyRecorder::Reply& reply = Send(request);
    const auto elapsed = Clock::now() - start;

    EXPECT_EQ(Long(reply, "rc"), 0);
    EXPECT_EQ(service->Requests().size(), 2u);
    EXPECT_GE(elapsed, 2500ms);
    EXPECT_LT(elapsed, 30s);
}

// The lock cancels what is in flight: the hanging exchange is cut off at
// once, not tried again and not answered; a request made afterwards is.
TEST_F(PipelineTest, CancelledRequestIsCutOffAndNeverAnswered)
{
    // Every request for Plain hangs, so the later request uses the short account to get an answer.
    ASSERT_TRUE(service->MisbehaveFor(Plain, Trouble("hang", -1)));
    wxEVENT hanging = DataRequest(Plain, recorder);
    hanging.SetLongParam(wxS("_rcvtimeout"), 60);
    pipeline->Post(wxS("fobbetgetdata"), hanging);
    const Clock::time_point deadline = Clock::now() + 10s;
    // Waiting until the service has seen the request makes the cancel hit an exchange in flight,
    // not one still queued.
    while (service->Requests().empty() && Clock::now() < deadline)
        wxMilliSleep(5);
    ASSERT_EQ(service->Requests().size(), 1u);

    pipeline->CancelRequests();
    const ReplyRecorder::Reply& later = Send(DataRequest("short@fobbet.example", recorder));
    EXPECT_EQ(Long(later, "rc"), 0);
    const Clock::time_point start = Clock::now();
    // Resetting joins the pipeline's threads; finishing within 10 seconds shows the exchange with
    // a sixty-second receive timeout was cut off.
    pipeline.reset();
    EXPECT_LT(Clock::now() - start, 10s);
    recorder.Settle();
    // Only the later request is answered, and the service saw no second attempt of the cancelled
    // one.
    EXPECT_EQ(recorder.replies.size(), 1u);
    EXPECT_EQ(service->Requests().size(), 2u);
}

TEST_F(PipelineTest, StoppingDoesNotSleepOutTheWatchdogsOfFinishedRequests)
{
    Send(DataRequest(Plain, recorder));  // its watchdog would sleep for 32 seconds
    const Clock::time_point start = Clock::now();
    // Destroying the pipeline must not wait for the watchdog of the request that already finished.
    pipeline.reset();
    EXPECT_LT(Clock::now() - start, 10s);
}

// Each answer is rejected with rc 2 and errorcode 3, and no parsed response is handed over;
// "wrongroot" and "norc" are reported at row 1, column 1 with an empty description.
TEST_F(PipelineTest, MalformedAnswersGiveCodeThreeWithTheParserPosition)
{
    const struct {
        const char* mode;
        const char* errordesc;
    } cases[] = {
        {"malformed", "XML parse error row=2 col=29 desc=Error parsing element attribute"},
        {"wrongroot", "XML parse error row=1 col=1 desc="},
        {"norc", "XML parse error row=1 col=1 desc="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        service->Misbehave(Trouble(c.mode, 1));
        const ReplyRecorder::Reply& reply = Send(DataRequest(Plain, recorder));
        EXPECT_EQ(Long(reply, "rc"), 2);
        EXPECT_EQ(Long(reply, "errorcode"), 3);
        EXPECT_EQ(Text(reply, "errordesc"), c.errordesc);
        EXPECT_EQ(reply.response, nullptr);
    }
}

TEST_F(PipelineTest, RequestsBackToBackAreEachAnsweredToTheirOwnCaller)
{
    // A second recorder on id 17, the caller of the second request.
    ReplyRecorder other(17);
    // The first request is answered last.
    Misbehaviour slow = Trouble("delay", 1);
    // The 300 ms delay makes the first request's answer come last, so each reply must still find
    // its own caller, id and command.
    slow.delayMs = 300;
    ASSERT_TRUE(service->MisbehaveFor(Plain, slow));
    wxEVENT first = DataRequest(Plain, recorder);
    // No password hash and an email the service doesn't know: the answer's rc is
    // "SERVER_usernamewrong".
    wxEVENT second(0);
    second.SetStringParam(wxS("email"), wxS("nobody@fobbet.example"));
    second.SetStringParam(wxS("ozmiraotp"), wxS("123456"));
    second.SetCaller(&other, 17, wxS("fobbetverifyozmiraotpack"));

    pipeline->Post(wxS("fobbetgetdata"), first);
    pipeline->Post(wxS("fobbetverifyozmiraotp"), second);

    ASSERT_TRUE(recorder.WaitFor(1));
    ASSERT_TRUE(other.WaitFor(1));
    // Settling makes a stray second reply to recorder show up before the counts are checked.
    recorder.Settle();
    ASSERT_EQ(recorder.replies.size(), 1u);
    ASSERT_EQ(other.replies.size(), 1u);
    EXPECT_EQ(recorder.replies[0].command, wxS("fobbetgetdataack"));
    EXPECT_EQ(recorder.replies[0].message->GetId(), 18);
    ASSERT_NE(recorder.replies[0].response, nullptr);
    EXPECT_EQ(recorder.replies[0].response->attributes.at(wxS("rc")), wxS("OK"));
    EXPECT_EQ(other.replies[0].command, wxS("fobbetverifyozmiraotpack"));
    EXPECT_EQ(other.replies[0].message->GetId(), 17);
    ASSERT_NE(other.replies[0].response, nullptr);
    EXPECT_EQ(other.replies[0].response->attributes.at(wxS("rc")), wxS("SERVER_usernamewrong"));
}

TEST_F(PipelineTest, ChunkedReadSendsProgressBeforeTheFinalReply)
{
    wxEVENT request = DataRequest("big@fobbet.example", recorder);
    // "_callbackprogress" names the command of progress events, which go to the same caller;
    // "_readsize" caps each read at 256 bytes.
    request.SetStringParam(wxS("_callbackprogress"), wxS("progress"));
    request.SetLongParam(wxS("_readsize"), 256);

    pipeline->Post(wxS("fobbetgetdata"), request);
    ASSERT_TRUE(recorder.WaitFor(1));
    // The final reply is the first one whose command is not "progress".
    while (recorder.replies.back().command == wxS("progress"))
        ASSERT_TRUE(recorder.WaitFor(recorder.replies.size() + 1));

    const std::vector<ReplyRecorder::Reply>& replies = recorder.replies;
    // At least three progress events before the final reply.
    ASSERT_GE(replies.size(), 4u);
    EXPECT_EQ(replies.back().command, wxS("fobbetgetdataack"));
    EXPECT_EQ(Long(replies.back(), "rc"), 0);
    const int32_t total = Long(replies[0], "bytestotal");
    int32_t previous = 0;
    // Every reply but the last is progress with the same "bytestotal", and "bytesread" never falls
    // and grows by at most 256 per event; the last one equals the total.
    for (size_t i = 0; i + 1 < replies.size(); ++i) {
        EXPECT_EQ(replies[i].command, wxS("progress"));
        EXPECT_EQ(Long(replies[i], "rc"), 0);
        EXPECT_EQ(Long(replies[i], "bytestotal"), total);
        EXPECT_GE(Long(replies[i], "bytesread"), previous);
        EXPECT_LE(Long(replies[i], "bytesread") - previous, 256);
        previous = Long(replies[i], "bytesread");
    }
    EXPECT_GT(total, 2 * 256);
    EXPECT_EQ(previous, total);
}

TEST_F(PipelineTest, RequestWithoutCallerIsSentButNeverAnswered)
{
    wxEVENT request = DataRequest(Plain, recorder);
    // SetCaller stores the caller under "_caller"; without it the request is still sent but its
    // reply goes nowhere.
    request.longs.erase(wxS("_caller"));
    pipeline->Post(wxS("fobbetgetdata"), request);
    const Clock::time_point deadline = Clock::now() + 10s;
    while (service->Requests().empty() && Clock::now() < deadline)
        wxMilliSleep(5);
    recorder.Settle();
    EXPECT_EQ(service->Requests().size(), 1u);
    EXPECT_TRUE(recorder.replies.empty());
}

// Against a bare server whose script writes the answer: the pipeline is
// pointed at it instead of the test service.
class HostilePipelineTest : public PipelineTest {
protected:
    // The limits are process-wide defaults, so they go back to HttpLimits() before later tests
    // run.
    void TearDown() override
    {
        Http::SetDefaultLimits(HttpLimits());
        PipelineTest::TearDown();
    }

    // Starts a raw server running script for each connection and points "URLPrefix2" at it.
    void Serve(RawHttpServer::Script script)
    {
        server = std::make_unique<RawHttpServer>(std::move(script));
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
        properties.SetString(wxS("URLPrefix2"), wxString::FromUTF8(server->BaseUrl().c_str()));
    }

    std::unique_ptr<RawHttpServer> server;
};

TEST_F(HostilePipelineTest, TrickleIsGivenUpWithinTheTimeLimitRetriesIncluded)
{
    // After the headers a space trickles out every 100 ms, up to 300 times, stopping once the peer
    // has gone.
    Serve([](RawHttpServer::Connection& c) {
        if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"))
            return;
        for (int i = 0; i < 300 && c.Pause(100) && c.Send(" "); ++i) {}
    });
    // Each attempt is cut at 800 ms and the whole request at 2000 ms, retries included: attempts
    // run over 0–800, 800–1600 and 1600–2000 ms, giving three connections and at least 1.9
    // seconds.
    HttpLimits limits;
    limits.totalMs = 800;
    limits.lowSpeedBytes = 0;
    Http::SetDefaultLimits(limits);
    pipeline->SetTimeLimit(2000ms);
    wxEVENT request = DataRequest(Plain, recorder);
    request.SetLongParam(wxS("_retries"), 10);

    const Clock::time_point start = Clock::now();
    const ReplyRecorder::Reply& reply = Send(request);
    const auto elapsed = Clock::now() - start;

    EXPECT_EQ(Long(reply, "rc"), 2);
    EXPECT_EQ(Long(reply, "errorcode"), CURLE_OPERATION_TIMEDOUT) << Text(reply, "errordesc");
    EXPECT_EQ(Text(reply, "errordesc").rfind("InternetReadFile\n", 0), 0u) << Text(reply, "errordesc");
    // Attempts of 800 ms each, the last one cut short by the request's limit.
    EXPECT_EQ(server->Connections(), 3);
    EXPECT_GE(elapsed, 1900ms);
    EXPECT_LT(elapsed, 6s);
}

// Each case fails on its first attempt and is not retried, so the server sees a single connection.
TEST_F(HostilePipelineTest, RefusedAnswerIsNotAskedForAgain)
{
    const struct {
        const char* label;
        std::string answer;
        size_t limit;
        int32_t readSize;
        int32_t errorcode;
    } cases[] = {
        {"announced beyond the limit", "HTTP/1.1 200 OK\r\nContent-Length: 3221225472\r\n\r\n",
            HttpLimits().maxBodyBytes, 0, CURLE_FILESIZE_EXCEEDED},
        {"read in pieces beyond the limit", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(100000, ' '),
            65536, 4096, CURLE_FILESIZE_EXCEEDED},
        {"compressed without asking", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", HttpLimits().maxBodyBytes,
            0, CURLE_BAD_CONTENT_ENCODING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string answer = c.answer;
        Serve([answer](RawHttpServer::Connection& conn) { conn.Send(answer); });
        HttpLimits limits;
        limits.maxBodyBytes = c.limit;
        Http::SetDefaultLimits(limits);
        wxEVENT request = DataRequest(Plain, recorder);
        request.SetLongParam(wxS("_readsize"), c.readSize);

        const ReplyRecorder::Reply& reply = Send(request);

        EXPECT_EQ(Long(reply, "rc"), 2);
        EXPECT_EQ(Long(reply, "errorcode"), c.errorcode) << Text(reply, "errordesc");
        EXPECT_EQ(server->Connections(), 1);
        server->Stop();
    }
}
