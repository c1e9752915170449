#include "net/Http.h"

#include "tests/net/NetTestSupport.h"
#include "tools/testservice/TlsMaterial.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

wxString U(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

std::string S(const wxString& text)
{
    return std::string(text.utf8_str());
}

TEST(HttpUrlEncode, EscapesExactlyItsCharactersAndKeepsTheRest)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"a b&c", "a+b%26c"},
        {"\"<>%\\^[]`+$,@:;/!#?=&|", "%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26%7C"},
        {"Az09-_.~*'()", "Az09-_.~*'()"},
        {"Zo\xC3\xAB \xE2\x82\xAC", "Zo\xC3\xAB+\xE2\x82\xAC"},
        {"line\nfeed\ttab", "line\nfeed\ttab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(Http::UrlEncode(U(c.in))), c.out) << c.in;
}

using HttpExchange = ServiceTest;

TEST_F(HttpExchange, SendsSortedEncodedFormWithItsQueryAndHeaders)
{
    Http http;
    // The query of the URL is dropped; only AddQueryField goes after "?".
    ASSERT_TRUE(http.Connect(U((ApiUrl() + "?stale=1").c_str()), false)) << S(http.GetErrorDesc());
    http.AddQueryField(wxS("reqid"), wxS("7"));
    http.AddPostField(wxS("zeta"), U("Zo\xC3\xAB"));
    http.AddPostField(wxS("cmd"), wxS("info"));
    http.AddPostField(wxS("data"), wxS("a b&c=d"));
    ASSERT_TRUE(http.Request(wxS("FORMPOST"), wxString())) << S(http.GetErrorDesc());
    std::string body;
    size_t read = 0;
    ASSERT_TRUE(http.ReadResponse(body, 0, read)) << S(http.GetErrorDesc());
    EXPECT_EQ(read, body.size());
    EXPECT_NE(body.find("<tessarin rc=\"OK\">"), std::string::npos) << body;

    const std::vector<RecordedRequest> requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/tessarin/api.php?reqid=7");
    EXPECT_EQ(r.body, "cmd=info&data=a+b%26c%3Dd&zeta=Zo\xC3\xAB");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.Header("User-Agent"), Http::USER_AGENT);
    EXPECT_EQ(r.Header("Accept"), "*/*");
    EXPECT_EQ(r.Header("Expect"), "");

    // Connecting again starts a clean exchange: no field of the first one.
    std::string second;
    ASSERT_TRUE(Post(http, ApiUrl(), {{"cmd", "fobbetfeedback"}}, second)) << S(http.GetErrorDesc());
    ASSERT_EQ(service.Requests().size(), 2u);
    EXPECT_EQ(service.Requests()[1].body, "cmd=fobbetfeedback");
    EXPECT_EQ(service.Requests()[1].target, "/tessarin/api.php");
}

TEST_F(HttpExchange, FormGetSendsNoBodyAndPathReplacesTheUrlPath)
{
    Http http;
    ASSERT_TRUE(http.Connect(U(service.BaseUrl().c_str()), false));
    http.AddQueryField(wxS("cmd"), wxS("info"));
    ASSERT_TRUE(http.Request(wxS("FORMGET"), wxS("/prefix/tessarin/api.php"))) << S(http.GetErrorDesc());
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(service.Requests()[0].method, "GET");
    EXPECT_EQ(service.Requests()[0].target, "/prefix/tessarin/api.php?cmd=info");
    EXPECT_EQ(service.Requests()[0].body, "");
}

TEST_F(HttpExchange, FailuresCarryTheirLabelAndCode)
{
    struct Case {
        const char* mode;
        int status;
        const char* location;
        const char* desc;  // start of the error text
        uint32_t code;
    } cases[] = {
        {"status", 500, "", "Received statuscode=500", 0},
        {"status", 404, "", "Received statuscode=404", 0},
        {"status", 401, "", "Server Authentication Failed", 0},
        {"status", 407, "", "Proxy Authentication Failed", 0},
        // Absolute redirects are never followed.
        {"redirect", 0, "http://127.0.0.1:1/tessarin/api.php", "Received statuscode=302", 0},
        {"drop", 0, "", "HttpSendRequest\n", CURLE_GOT_NOTHING},
    };
    for (const Case& c : cases) {
        Misbehaviour m;
        m.mode = c.mode;
        m.status = c.status;
        m.location = c.location;
        service.Misbehave(m);
        Http http;
        std::string body;
        EXPECT_FALSE(Post(http, ApiUrl(), {{"cmd", "info"}}, body)) << c.mode << c.status;
        EXPECT_EQ(S(http.GetErrorDesc()).rfind(c.desc, 0), 0u) << S(http.GetErrorDesc());
        EXPECT_EQ(http.GetErrorCode(), c.code) << c.mode << c.status;
        EXPECT_TRUE(http.GetRedirectUrl().empty());
    }
}

TEST_F(HttpExchange, ConnectionRefusedAndBadUrlsFail)
{
    const std::string url = ApiUrl();
    Http pinged;
    EXPECT_TRUE(pinged.Connect(U(url.c_str()), true)) << S(pinged.GetErrorDesc());
    service.Stop();
    EXPECT_FALSE(pinged.Connect(U(url.c_str()), true));
    EXPECT_EQ(S(pinged.GetErrorDesc()).rfind("InternetCheckConnection\n", 0), 0u) << S(pinged.GetErrorDesc());

    Http http;
    std::string body;
    EXPECT_FALSE(Post(http, url, {{"cmd", "info"}}, body));
    EXPECT_EQ(S(http.GetErrorDesc()).rfind("HttpSendRequest\n", 0), 0u) << S(http.GetErrorDesc());
    EXPECT_EQ(http.GetErrorCode(), uint32_t(CURLE_COULDNT_CONNECT));

    for (const char* url : {"", "ftp://127.0.0.1/x", "no url at all"}) {
        Http bad;
        EXPECT_FALSE(bad.Connect(U(url), false)) << url;
        EXPECT_EQ(S(bad.GetErrorDesc()).rfind("InternetCrackUrl\n", 0), 0u) << S(bad.GetErrorDesc());
        EXPECT_FALSE(bad.Request(wxS("FORMPOST"), wxString())) << url;
    }
}

TEST_F(HttpExchange, RelativeRedirectNamesTheUrlToRetry)
{
    const struct {
        const char* location;
        const char* expectedPath;
    } cases[] = {
        {"redirected/tessarin/api.php;", "redirected/tessarin/api.php"},
        {"/other/tessarin/api.php", "other/tessarin/api.php"},
    };
    for (const auto& c : cases) {
        Misbehaviour m;
        m.mode = "redirect";
        m.location = c.location;
        service.Misbehave(m);
        Http http;
        std::string body;
        EXPECT_FALSE(Post(http, ApiUrl() + "?x=1", {{"cmd", "info"}}, body));
        const std::string redirect = S(http.GetRedirectUrl());
        EXPECT_EQ(redirect, service.BaseUrl() + c.expectedPath);

        Http retry;
        ASSERT_TRUE(Post(retry, redirect, {{"cmd", "info"}}, body)) << S(retry.GetErrorDesc());
        EXPECT_EQ(service.Requests().back().target, std::string("/") + c.expectedPath);
    }
}

TEST_F(HttpExchange, ReadsTheBodyInChunks)
{
    ServiceAccount big;
    big.email = "big@example.com";
    big.passwordHash = "x";
    big.vaultXml = std::string(200000, 'v');
    TestService bigService({big});
    std::string error;
    ASSERT_TRUE(bigService.Start(error)) << error;
    const std::string url = bigService.BaseUrl() + "tessarin/api.php";
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"cmd", "fobbetgetdata"}, {"email", "big@example.com"}, {"passwordhash", "x"}};

    std::string whole;
    Http first;
    ASSERT_TRUE(Post(first, url, fields, whole)) << S(first.GetErrorDesc());

    Http http;
    ASSERT_TRUE(http.Connect(U(url.c_str()), false));
    for (const auto& field : fields)
        http.AddPostField(U(field.first.c_str()), U(field.second.c_str()));
    ASSERT_TRUE(http.Request(wxS("FORMPOST"), wxString())) << S(http.GetErrorDesc());
    long length = 0;
    ASSERT_TRUE(http.QueryResultLong(length, -1, HTTP_QUERY_CONTENT_LENGTH));
    EXPECT_EQ(size_t(length), whole.size());

    std::string chunked;
    size_t read = 0;
    first.Close(true);
    int reads = 0;
    do {
        const size_t before = chunked.size();
        ASSERT_TRUE(http.ReadResponse(chunked, 4096, read)) << S(http.GetErrorDesc());
        EXPECT_LE(read, 4096u);
        EXPECT_EQ(chunked.size() - before, read);
        ++reads;
    } while (read > 0);
    EXPECT_EQ(chunked, whole);
    EXPECT_GE(reads, int(whole.size() / 4096));
}

TEST_F(HttpExchange, CutOffBodyFailsTheRead)
{
    Misbehaviour m;
    m.mode = "truncate";
    service.Misbehave(m);
    Http http;
    std::string body;
    EXPECT_FALSE(Post(http, ApiUrl(), {{"cmd", "info"}}, body));
    EXPECT_EQ(S(http.GetErrorDesc()).rfind("InternetReadFile\n", 0), 0u) << S(http.GetErrorDesc());
    EXPECT_EQ(http.GetErrorCode(), uint32_t(CURLE_PARTIAL_FILE));
}

TEST_F(HttpExchange, AbortEndsAHangingExchangeAtOnce)
{
    Misbehaviour hang;
    hang.mode = "hang";
    hang.count = -1;
    service.Misbehave(hang);

    Http http;
    ASSERT_TRUE(http.Connect(U(ApiUrl().c_str()), false));
    // Time-outs far beyond the test's patience: only Abort can end it.
    ASSERT_TRUE(http.SetOption(HTTP_OPTION_OPEN, 60000, HTTP_OPTION_SEND_TIMEOUT));
    ASSERT_TRUE(http.SetOption(HTTP_OPTION_OPEN, 60000, HTTP_OPTION_RECEIVE_TIMEOUT));
    http.AddPostField(wxS("cmd"), wxS("info"));
    std::thread watchdog([&http] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        http.Abort();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(http.Request(wxS("FORMPOST"), wxString()));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    watchdog.join();
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    EXPECT_EQ(S(http.GetErrorDesc()).rfind("HttpSendRequest\n", 0), 0u) << S(http.GetErrorDesc());
    EXPECT_EQ(http.GetErrorCode(), uint32_t(CURLE_ABORTED_BY_CALLBACK));

    // An object aborted before its exchange never starts one.
    Http early;
    early.Abort();
    std::string body;
    EXPECT_FALSE(Post(early, ApiUrl(), {{"cmd", "info"}}, body));
    EXPECT_EQ(early.GetErrorCode(), uint32_t(CURLE_ABORTED_BY_CALLBACK));
}

TEST_F(HttpExchange, ReceiveTimeOutEndsASilentServer)
{
    Misbehaviour hang;
    hang.mode = "hang";
    service.Misbehave(hang);
    Http http;
    ASSERT_TRUE(http.Connect(U(ApiUrl().c_str()), false));
    ASSERT_TRUE(http.SetOption(HTTP_OPTION_OPEN, 300, HTTP_OPTION_RECEIVE_TIMEOUT));
    EXPECT_FALSE(http.Request(wxS("FORMPOST"), wxString()));
    EXPECT_EQ(http.GetErrorCode(), uint32_t(CURLE_OPERATION_TIMEDOUT)) << S(http.GetErrorDesc());
}

// HTTPS against the service with a fresh private root.
class HttpsExchange : public ::testing::Test {
protected:
    void SetUp() override { BypassProxies(); }
    void TearDown() override
    {
        for (const std::string& path : written)
            std::remove(path.c_str());
    }

    static void MakeMaterial(TlsMaterial& tls, const char* names)
    {
        std::string error;
        ASSERT_TRUE(tls.Create(names, error)) << error;
    }

    std::string WriteCa(const TlsMaterial& tls, const std::string& name)
    {
        // Other builds may run these tests at the same time.
        const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(tls.CaPem().data(), 1, tls.CaPem().size(), f);
            std::fclose(f);
        }
        written.push_back(path);
        return path;
    }

    std::vector<std::string> written;
};

TEST_F(HttpsExchange, VerifiesChainAndHostName)
{
    TlsMaterial good, other, wrongHost;
    MakeMaterial(good, "IP:127.0.0.1,DNS:localhost");
    MakeMaterial(other, "IP:127.0.0.1");
    MakeMaterial(wrongHost, "DNS:elsewhere.invalid");
    const std::string goodCa = WriteCa(good, "fobbet-good-ca.pem");
    const std::string otherCa = WriteCa(other, "fobbet-other-ca.pem");
    const std::string wrongHostCa = WriteCa(wrongHost, "fobbet-wronghost-ca.pem");

    const struct {
        const char* name;
        const TlsMaterial& served;
        std::string trusted;
        bool passes;
    } cases[] = {
        {"trusted root", good, goodCa, true},
        {"root unknown to the system store", good, "", false},
        {"another root", good, otherCa, false},
        {"certificate for another host", wrongHost, wrongHostCa, false},
    };
    for (const auto& c : cases) {
        TestService secure(FixtureAccounts());
        std::string error;
        ASSERT_TRUE(secure.Start(c.served, error)) << error;
        Http http;
        http.SetCaFile(U(c.trusted.c_str()));
        std::string body;
        const bool passed = Post(http, secure.BaseUrl() + "tessarin/api.php", {{"cmd", "info"}}, body);
        EXPECT_EQ(passed, c.passes) << c.name << ": " << S(http.GetErrorDesc());
        if (!c.passes) {
            EXPECT_EQ(http.GetErrorCode(), uint32_t(CURLE_PEER_FAILED_VERIFICATION)) << c.name;
        }
        EXPECT_EQ(secure.Requests().size(), c.passes ? 1u : 0u) << c.name;
    }
}

TEST_F(HttpsExchange, NeverFollowsARedirectToPlainHttp)
{
    TlsMaterial tls;
    MakeMaterial(tls, "IP:127.0.0.1");
    TestService secure(FixtureAccounts());
    TestService plain(FixtureAccounts());
    std::string error;
    ASSERT_TRUE(secure.Start(tls, error)) << error;
    ASSERT_TRUE(plain.Start(error)) << error;
    Misbehaviour m;
    m.mode = "redirect";
    m.location = plain.BaseUrl() + "tessarin/api.php";
    secure.Misbehave(m);

    Http::SetDefaultCaFile(U(WriteCa(tls, "fobbet-redirect-ca.pem").c_str()));
    Http http;
    std::string body;
    EXPECT_FALSE(Post(http, secure.BaseUrl() + "tessarin/api.php", {{"cmd", "info"}}, body));
    Http::SetDefaultCaFile(wxString());
    EXPECT_EQ(S(http.GetErrorDesc()), "Received statuscode=302");
    EXPECT_TRUE(http.GetRedirectUrl().empty());
    EXPECT_EQ(secure.Requests().size(), 1u);
    EXPECT_TRUE(plain.Requests().empty());
}

}  // namespace
