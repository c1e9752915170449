/*
 * Drives the Http client against local servers and checks form encoding, request shape, failure
 * labels and codes, redirects, chunked reads, aborts, time-outs, TLS checks, size and coding
 * limits, loopback detection and proxy bypass. Most tests use the ServiceTest fixture's service,
 * which records each request and can be told to misbehave. HTTPS tests start their own service
 * with freshly made TLS material, and HostileExchange scripts raw response bytes through
 * RawHttpServer. An exchange runs Connect, then the field adders, Request and ReadResponse. On
 * failure, GetErrorDesc begins with a label for the step that failed and GetErrorCode holds the
 * libcurl code.
 */
#include "net/Http.h"

#include "net/CurlLibrary.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tools/testservice/RawHttpServer.h"
#include "tools/testservice/TlsMaterial.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

// Test strings are written as UTF-8 bytes; U turns them into wxString, and S turns results back
// for byte-exact comparison.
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
    // A space becomes '+' and each listed reserved byte becomes %XX in upper-case hex. Letters,
    // digits, -_.~*'(), non-ASCII bytes, newline and tab pass through unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(S(Http::UrlEncode(U(c.in))), c.out) << c.in;
}

using HttpExchange = ServiceTest;

TEST_F(HttpExchange, SendsSortedEncodedFormWithItsQueryAndHeaders)
{
    Http http;
    // The query of the URL is dropped; only AddQueryField goes after "?".
    ASSERT_TRUE(http.Connect(U((ApiUrl() + "?stale=1").c_str()), false)) << S(http.GetErrorDesc());
    // Query fields make up the whole query: the stale=1 given to Connect is not sent.
    http.AddQueryField(wxS("reqid"), wxS("7"));
    http.AddPostField(wxS("zeta"), U("Zo\xC3\xAB"));
    http.AddPostField(wxS("cmd"), wxS("info"));
    http.AddPostField(wxS("data"), wxS("a b&c=d"));
    // FORMPOST sends the post fields as a form body sorted by key (cmd, data, zeta), each value
    // encoded as UrlEncode does.
    ASSERT_TRUE(http.Request(wxS("FORMPOST"), wxString())) << S(http.GetErrorDesc());
    std::string body;
    size_t read = 0;
    // With a size of 0 the whole body comes back in one call, and read equals the number of bytes
    // appended.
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
    // The Expect header must come out empty in the recorded request.
    EXPECT_EQ(r.Header("Expect"), "");

    // Connecting again starts a clean exchange: no field of the first one.
    std::string second;
    // Post connects, adds the fields and posts with the same object. The second body must hold
    // only cmd, with no reqid, data or zeta left over from the first exchange.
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
    // The second argument of Request replaces the path of the connected URL. FORMGET puts the
    // query fields on that path and sends GET with no body.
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
    // Each round reconfigures the service and posts again. The description is compared as a
    // prefix, because some texts go on after the label.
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
        // Only a relative redirect fills GetRedirectUrl, so none of these failures does.
        EXPECT_TRUE(http.GetRedirectUrl().empty());
    }
}

TEST_F(HttpExchange, ConnectionRefusedAndBadUrlsFail)
{
    const std::string url = ApiUrl();
    Http pinged;
    // Passing true makes Connect check that the server is reachable. It succeeds while the service
    // runs and fails under the InternetCheckConnection label once the service is stopped.
    EXPECT_TRUE(pinged.Connect(U(url.c_str()), true)) << S(pinged.GetErrorDesc());
    service.Stop();
    EXPECT_FALSE(pinged.Connect(U(url.c_str()), true));
    EXPECT_EQ(S(pinged.GetErrorDesc()).rfind("InternetCheckConnection\n", 0), 0u) << S(pinged.GetErrorDesc());

    Http http;
    std::string body;
    // Without that check the refused connection shows only at send time, as HttpSendRequest with
    // CURLE_COULDNT_CONNECT.
    EXPECT_FALSE(Post(http, url, {{"cmd", "info"}}, body));
    EXPECT_EQ(S(http.GetErrorDesc()).rfind("HttpSendRequest\n", 0), 0u) << S(http.GetErrorDesc());
    EXPECT_EQ(http.GetErrorCode(), uint32_t(CURLE_COULDNT_CONNECT));

    // An empty URL, a non-HTTP scheme and plain text all fail URL parsing, and a Request after
    // that fails as well.
    for (const char* url : {"", "ftp://127.0.0.1/x", "no url at all"}) {
        Http bad;
        EXPECT_FALSE(bad.Connect(U(url), false)) << url;
        EXPECT_EQ(S(bad.GetErrorDesc()).rfind("InternetCrackUrl\n", 0), 0u) << S(bad.GetErrorDesc());
        EXPECT_FALSE(bad.Request(wxS("FORMPOST"), wxString())) << url;
    }
}

// Without libcurl every exchange fails with the loader's reason, which the
// programs show as a network failure, and nothing crashes.
TEST(HttpWithoutLibcurl, FailsWithTheReasonTheLibraryCannotBeLoaded)
{
    const struct {
        const char* soname;
        const char* reason;
    } cases[] = {
        {"libfobbet-absent.so.4", "libfobbet-absent.so.4"},
        {"libz.so.1", "curl_global_init"},  // a library, but not libcurl
    };
    // The first soname cannot be found; the second loads but fails on curl_global_init. In both
    // cases IsReady is false and each call below fails, with CURLE_FAILED_INIT under the
    // InternetAttemptConnect label.
    for (const auto& c : cases) {
        CurlLibrary curl(c.soname);
        EXPECT_FALSE(curl.IsReady()) << c.soname;
        // Http is built on the given library, here the one that is not ready.
        Http http(curl);
        EXPECT_FALSE(http.Connect(wxS("http://127.0.0.1:9/tessarin/api.php"), true));
        EXPECT_EQ(http.GetErrorCode(), uint32_t(CURLE_FAILED_INIT));
        const std::string error = S(http.GetErrorDesc());
        EXPECT_EQ(error.rfind("InternetAttemptConnect\n", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;

        std::string body;
        size_t read = 0;
        EXPECT_FALSE(http.Request(wxS("FORMPOST"), wxString()));
        EXPECT_FALSE(http.ReadResponse(body, 0, read));
    }
}

// A trailing ';' is dropped and a leading '/' is removed, so the path is joined to the base URL;
// the query x=1 of the first post is not carried over.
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
        // The failed post only names the resolved URL, and the retry must be made by the caller,
        // as retry does.
        EXPECT_EQ(redirect, service.BaseUrl() + c.expectedPath);

        Http retry;
        ASSERT_TRUE(Post(retry, redirect, {{"cmd", "info"}}, body)) << S(retry.GetErrorDesc());
        EXPECT_EQ(service.Requests().back().target, std::string("/") + c.expectedPath);
    }
}

TEST_F(HttpExchange, ReadsTheBodyInChunks)
{
    // A 200000-byte vault gives a body that spans many 4096-byte reads.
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
    // A whole-body read on a separate object gives the content the chunked read must equal.
    ASSERT_TRUE(Post(first, url, fields, whole)) << S(first.GetErrorDesc());

    Http http;
    ASSERT_TRUE(http.Connect(U(url.c_str()), false));
    for (const auto& field : fields)
        http.AddPostField(U(field.first.c_str()), U(field.second.c_str()));
    ASSERT_TRUE(http.Request(wxS("FORMPOST"), wxString())) << S(http.GetErrorDesc());
    long length = 0;
    // The Content-Length header must equal the size of that reference body.
    ASSERT_TRUE(http.QueryResultLong(length, -1, HTTP_QUERY_CONTENT_LENGTH));
    EXPECT_EQ(size_t(length), whole.size());

    std::string chunked;
    size_t read = 0;
    first.Close(true);
    int reads = 0;
    // Each read appends at most 4096 bytes and reports exactly what it appended; the loop ends at
    // the first read of 0 bytes.
    do {
        const size_t before = chunked.size();
        ASSERT_TRUE(http.ReadResponse(chunked, 4096, read)) << S(http.GetErrorDesc());
        EXPECT_LE(read, 4096u);
        EXPECT_EQ(chunked.size() - before, read);
        ++reads;
    } while (read > 0);
    EXPECT_EQ(chunked, whole);
    // At least size/4096 reads: for 200000 bytes that is 48, plus the final empty read.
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
    // A body cut short fails in the read step, not the send, with CURLE_PARTIAL_FILE.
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
    // The watchdog calls Abort from another thread after 300 ms. Request must then end with
    // CURLE_ABORTED_BY_CALLBACK long before the 60 s time-outs.
    std::thread watchdog([&http] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        http.Abort();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(http.Request(wxS("FORMPOST"), wxString()));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    watchdog.join();
    // 20 s lies far below the 60 s time-outs and leaves room on slow machines.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    EXPECT_EQ(S(http.GetErrorDesc()).rfind("HttpSendRequest\n", 0), 0u) << S(http.GetErrorDesc());
    EXPECT_EQ(http.GetErrorCode(), uint32_t(CURLE_ABORTED_BY_CALLBACK));

    // An object aborted before its exchange never starts one.
    Http early;
    // Abort before any exchange still takes effect, so the later Post fails with the same code.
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
    // A 300 ms receive time-out ends the request against the silent service with
    // CURLE_OPERATION_TIMEDOUT.
    ASSERT_TRUE(http.SetOption(HTTP_OPTION_OPEN, 300, HTTP_OPTION_RECEIVE_TIMEOUT));
    EXPECT_FALSE(http.Request(wxS("FORMPOST"), wxString()));
    EXPECT_EQ(http.GetErrorCode(), uint32_t(CURLE_OPERATION_TIMEDOUT)) << S(http.GetErrorDesc());
}

// HTTPS against the service with a fresh private root.
class HttpsExchange : public ::testing::Test {
protected:
    void SetUp() override { BypassProxies(); }
    // Runs after failed assertions as well, so every CA file WriteCa wrote is removed.
    void TearDown() override
    {
        for (const std::string& path : written)
            std::remove(path.c_str());
    }

    // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on after
    // a failure here.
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
        // The path is recorded even if opening failed; std::remove on a missing file just returns
        // an error.
        written.push_back(path);
        return path;
    }

    std::vector<std::string> written;
};

TEST_F(HttpsExchange, VerifiesChainAndHostName)
{
    TlsMaterial good, other, wrongHost;
    // good covers both the IP and localhost, other is a separate root for the same IP, and
    // wrongHost covers only a name the test never dials.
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
        // An empty trusted path leaves only the system store, which does not know any of these
        // fresh roots.
        http.SetCaFile(U(c.trusted.c_str()));
        std::string body;
        const bool passed = Post(http, secure.BaseUrl() + "tessarin/api.php", {{"cmd", "info"}}, body);
        EXPECT_EQ(passed, c.passes) << c.name << ": " << S(http.GetErrorDesc());
        // Every rejection, whether for the chain or the host name, gives
        // CURLE_PEER_FAILED_VERIFICATION, and the service records no request.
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

    // The default CA file is set for this one exchange and reset to empty right after it, so later
    // tests do not inherit it.
    Http::SetDefaultCaFile(U(WriteCa(tls, "fobbet-redirect-ca.pem").c_str()));
    Http http;
    std::string body;
    EXPECT_FALSE(Post(http, secure.BaseUrl() + "tessarin/api.php", {{"cmd", "info"}}, body));
    Http::SetDefaultCaFile(wxString());
    // A redirect from HTTPS to plain HTTP is reported as a plain status failure with no redirect
    // URL, and the plain server is never contacted.
    EXPECT_EQ(S(http.GetErrorDesc()), "Received statuscode=302");
    EXPECT_TRUE(http.GetRedirectUrl().empty());
    EXPECT_EQ(secure.Requests().size(), 1u);
    EXPECT_TRUE(plain.Requests().empty());
}

// Hostile or broken servers, each a bare server on 127.0.0.1 whose script
// writes the answer's bytes.
class HostileExchange : public ::testing::Test {
protected:
    void SetUp() override { BypassProxies(); }

    // Posts to a server running script; the failure's code, text and time.
    struct Outcome {
        bool passed = false;
        uint32_t code = 0;
        std::string desc;
        // Taken from IsAnswerRefused after the post; each case checks it against whether a failure
        // code is expected.
        bool refused = false;
        std::string body;
        std::chrono::milliseconds elapsed{0};
    };
    // Each call starts its own server for the script and posts with a fresh Http under the given
    // limits; elapsed covers the whole Post.
    static Outcome Exchange(const RawHttpServer::Script& script, const HttpLimits& limits)
    {
        RawHttpServer server(script);
        std::string error;
        EXPECT_TRUE(server.Start(error)) << error;
        Http http;
        http.SetLimits(limits);
        Outcome outcome;
        const auto start = std::chrono::steady_clock::now();
        outcome.passed = Post(http, server.BaseUrl() + "tessarin/api.php", {{"cmd", "info"}}, outcome.body);
        outcome.elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        outcome.code = http.GetErrorCode();
        outcome.desc = S(http.GetErrorDesc());
        outcome.refused = http.IsAnswerRefused();
        return outcome;
    }

    static std::string Gzip(const std::string& data)
    {
        z_stream stream{};
        // windowBits 15 + 16 asks zlib for a gzip wrapper rather than a raw zlib stream; level 9
        // and memLevel 9 compress as hard as zlib can.
        EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
        // deflateBound gives room enough for a single Z_FINISH call to finish the whole stream.
        std::string out(deflateBound(&stream, uLong(data.size())), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
        stream.avail_out = uInt(out.size());
        EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        // Trims the buffer to the bytes deflate actually wrote.
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }

    // A body of size bytes in chunks of 64 KiB.
    static std::string Chunked(size_t size)
    {
        std::string body;
        const std::string block(65536, 'x');
        // Each full 65536-byte block is announced with its size in hex, 10000.
        for (; size >= block.size(); size -= block.size())
            body += "10000\r\n" + block + "\r\n";
        char head[32];
        // The rest gets its size in hex: limit + 1 = 1048577 gives 16 full blocks and then a chunk
        // of size 1.
        std::snprintf(head, sizeof(head), "%zx\r\n", size);
        // An exact multiple leaves no tail: limit itself gives 16 full blocks and then the
        // terminating zero chunk.
        if (size > 0)
            body += head + block.substr(0, size) + "\r\n";
        return body + "0\r\n\r\n";
    }

    // Sends head, then piece after piece every 100 ms for at most 20 s.
    static RawHttpServer::Script Trickle(const std::string& head, const std::string& piece)
    {
        return [head, piece](RawHttpServer::Connection& c) {
            if (!c.Send(head))
                return;
            // The loop stops early once Pause or Send fails, and its 200 rounds of 100 ms cap the
            // script at 20 s.
            for (int i = 0; i < 200 && c.Pause(100) && c.Send(piece); ++i) {}
        };
    }
};

TEST_F(HostileExchange, AnswersBeyondTheSizeLimitOrInAnUnaskedCodingAreRefused)
{
    // 1 MiB.
    const size_t limit = 1 << 20;
    HttpLimits limits;
    limits.maxBodyBytes = limit;
    // 16 MiB of zeros in well under 2 KB.
    static const std::string bomb = Gzip(Gzip(std::string(16 << 20, '\0')));
    // The coding cases and the announced 3 GiB fail at send time from the headers alone. The
    // chunked and unframed oversized bodies fail while reading, once they pass the limit.
    const struct {
        const char* label;
        std::string answer;
        uint32_t code;  // 0: the answer is taken
        const char* label2;  // start of the error text
    } cases[] = {
        {"gzip twice", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, gzip\r\n\r\n" + bomb, CURLE_BAD_CONTENT_ENCODING,
            "HttpSendRequest\n"},
        {"gzip inside chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
            CURLE_BAD_CONTENT_ENCODING, "HttpSendRequest\n"},
        {"3 GiB announced", "HTTP/1.1 200 OK\r\nContent-Length: 3221225472\r\n\r\n", CURLE_FILESIZE_EXCEEDED,
            "HttpSendRequest\n"},
        {"chunks beyond the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(limit + 1),
            CURLE_FILESIZE_EXCEEDED, "InternetReadFile\n"},
        {"unframed body beyond the limit", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(limit + 1, 'x'),
            CURLE_FILESIZE_EXCEEDED, "InternetReadFile\n"},
        {"chunks up to the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n" + Chunked(limit), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string answer = c.answer;
        // Each answer is sent whole by the script. The client must refuse it with the listed code
        // and label and never hold more than limit bytes; only the last answer is taken.
        const Outcome outcome = Exchange([answer](RawHttpServer::Connection& conn) { conn.Send(answer); }, limits);
        EXPECT_EQ(outcome.passed, c.code == 0) << outcome.desc;
        EXPECT_EQ(outcome.code, c.code) << outcome.desc;
        EXPECT_EQ(outcome.refused, c.code != 0);
        EXPECT_EQ(outcome.desc.rfind(c.label2, 0), 0u) << outcome.desc;
        EXPECT_LE(outcome.body.size(), limit);
        if (c.code == 0) {
            // A body of exactly limit bytes is still accepted, so the limit itself is allowed.
            EXPECT_EQ(outcome.body, std::string(limit, 'x'));
        }
    }
}

TEST_F(HostileExchange, SlowAnswersEndAsTimeOutsWithinTheLimits)
{
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    HttpLimits overall;
    // overall caps the total time at 1500 ms; minimumSpeed asks for at least 1000 bytes per
    // second; each sets the other's field to 0.
    overall.totalMs = 1500;
    overall.lowSpeedBytes = 0;
    HttpLimits minimumSpeed;
    minimumSpeed.totalMs = 0;
    minimumSpeed.lowSpeedBytes = 1000;
    minimumSpeed.lowSpeedSeconds = 1;
    // Trickle sends a byte, a header line or 10 bytes every 100 ms: the 10 bytes come to about 100
    // B/s, far below the 1000 B/s minimum.
    const struct {
        const char* label;
        RawHttpServer::Script script;
        HttpLimits limits;
        const char* desc;  // start of the error text
        const char* reason;  // part of it
    } cases[] = {
        {"body a byte at a time", Trickle(head, " "), overall, "InternetReadFile\n", "longer than 1500 ms"},
        {"headers a line at a time", Trickle("HTTP/1.1 200 OK\r\n", "X-Wait: 1\r\n"), overall, "HttpSendRequest\n",
            "longer than 1500 ms"},
        {"body below the minimum speed", Trickle(head, std::string(10, ' ')), minimumSpeed, "InternetReadFile\n",
            "too slow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome outcome = Exchange(c.script, c.limits);
        EXPECT_FALSE(outcome.passed);
        EXPECT_EQ(outcome.code, uint32_t(CURLE_OPERATION_TIMEDOUT)) << outcome.desc;
        EXPECT_EQ(outcome.desc.rfind(c.desc, 0), 0u) << outcome.desc;
        EXPECT_NE(outcome.desc.find(c.reason), std::string::npos) << outcome.desc;
        EXPECT_FALSE(outcome.refused);
        // Neither limit can fire in much less than 1 s (1500 ms in total, or the 1 s speed
        // window), so an earlier end would mean another failure.
        EXPECT_GE(outcome.elapsed, std::chrono::milliseconds(900));
        EXPECT_LT(outcome.elapsed, std::chrono::seconds(10));
    }
}

TEST(HttpLoopback, HostsThatNeverLeaveThisMachine)
{
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},
        {"LocalHost.", true},
        {"dev.localhost", true},
        {"127.0.0.1", true},
        {"127.255.0.9", true},
        {"127.1", true},
        {"2130706433", true},
        {"[::1]", true},
        {"[0:0:0:0:0:0:0:1]", true},
        {"[::ffff:127.0.0.1]", true},
        {"localhost.example", false},
        {"notlocalhost", false},
        {"128.0.0.1", false},
        {"10.0.0.1", false},
        {"[::2]", false},
        {"", false},
    };
    // Names of 127.x addresses in dotted or shortened form count as loopback. So do localhost in
    // any case, with a trailing dot or as a .localhost suffix, and the IPv6 loopback, IPv4-mapped
    // form included. Near misses, other addresses and the empty string do not count.
    for (const auto& c : cases)
        EXPECT_EQ(Http::IsLoopbackHost(c.host), c.loopback) << c.host;
}

TEST_F(HttpExchange, LoopbackHostsNeverGoThroughAProxy)
{
    RawHttpServer proxy([](RawHttpServer::Connection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied");
    });
    std::string error;
    ASSERT_TRUE(proxy.Start(error)) << error;
    const std::string proxyUrl = proxy.BaseUrl();
    // Every proxy variable points at the recording proxy and the no_proxy pair is cleared, so only
    // the client's own loopback check can keep these posts direct.
    ScopedEnv plain("http_proxy", proxyUrl.c_str());
    ScopedEnv secure("https_proxy", proxyUrl.c_str());
    ScopedEnv all("ALL_PROXY", proxyUrl.c_str());
    ScopedEnv none("no_proxy", nullptr);
    ScopedEnv noneUpper("NO_PROXY", nullptr);

    const std::string port = std::to_string(service.Port());
    // The case of the host name must not matter.
    for (const std::string host : {"127.0.0.1", "localhost", "LOCALHOST"}) {
        Http http;
        std::string body;
        EXPECT_TRUE(Post(http, "http://" + host + ":" + port + "/tessarin/api.php", {{"cmd", "info"}}, body))
            << host << ": " << S(http.GetErrorDesc());
        EXPECT_NE(body, "proxied") << host;
    }
    EXPECT_EQ(service.Requests().size(), 3u);
    EXPECT_EQ(proxy.Connections(), 0);

    // Other hosts still go through the proxy the environment names.
    Http http;
    std::string body;
    // A .invalid host cannot resolve, so this body can only come from the proxy, which answers
    // each connection with "proxied".
    EXPECT_TRUE(Post(http, "http://fobbet.invalid/tessarin/api.php", {{"cmd", "info"}}, body))
        << S(http.GetErrorDesc());
    EXPECT_EQ(body, "proxied");
    EXPECT_EQ(proxy.Connections(), 1);
}

}  // namespace
