/*
 * Checks the local test service two ways: in-process through the ServiceTest fixture, and as a
 * separate program through TestServiceProcess. Requests go out through the client's Http class via
 * Post. Answers are read as XML whose root must be tessarin and whose first child's attributes
 * hold the data. The in-process tests check each command's rc and child element, the attributes
 * the data row carries, and scripted misbehaviour for one account or for all. The file test covers
 * refused account lists, and the program test runs over plain HTTP and HTTPS and uses control
 * requests to read and clear the recorded requests.
 */
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "net/Http.h"
#include "tests/net/NetTestSupport.h"
#include "tools/generator/VaultGenerator.h"
#include "tools/testservice/TestServiceProcess.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

// Derives the passwordhash field from email and password with the client's DerivePasswordHash and
// converts it to UTF-8, so each case sends the hash the client would send for that account.
std::string Hash(const std::string& email, const std::string& password)
{
    return ToUtf8(DerivePasswordHash(FromUtf8(email.c_str()), FromUtf8(password.c_str())));
}

// An OTP of 12 + 32 = 44 characters; the "yubikey of another key" case sends 44 characters with a
// different leading part and must get SERVER_yubikeyreqd.
const std::string kYubikeyOtp = "cccccckdvjeg" + std::string(32, 'h');

// One parsed answer; attributes stays empty when the root has no child.
struct Answer {
    std::string rc;
    std::string child;  // name of the first child, "" for none
    std::map<std::string, std::string> attributes;
};

// A body that does not parse is marked as a failure but does not stop the test: the pugixml calls
// on the empty document give empty names and values, so the fields come back empty and the
// comparisons that follow fail too.
Answer ParseAnswer(const std::string& body)
{
    Answer answer;
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(body.data(), body.size())) << body;
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "tessarin");
    answer.rc = root.attribute("rc").value();
    const pugi::xml_node child = root.first_child();
    answer.child = child.name();
    // Only the first child's attributes are kept; those of any later children are dropped.
    for (const pugi::xml_attribute a : child.attributes())
        answer.attributes[a.name()] = a.value();
    return answer;
}

using ServiceAnswers = ServiceTest;

TEST_F(ServiceAnswers, AnswersEachCommandAsTheClientExpects)
{
    // Also sent in the unknown-email case, so that only the email is wrong there.
    const std::string plainHash = Hash("plain@example.com", "plain secret");
    const struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> fields;
        const char* rc;
        const char* child;
    } cases[] = {
        {"unknown email", {{"cmd", "fobbetgetdata"}, {"email", "nobody@example.com"}, {"passwordhash", plainHash}},
            "SERVER_usernamewrong", ""},
        {"wrong password", {{"cmd", "fobbetgetdata"}, {"email", "plain@example.com"}, {"passwordhash", "0"}},
            "SERVER_passwordwrong", ""},
        {"no second factor", {{"cmd", "fobbetgetdata"}, {"email", "PLAIN@example.com"}, {"passwordhash", plainHash}},
            "OK", "data"},
        {"restricted",
            {{"cmd", "fobbetgetdata"}, {"email", "restricted@example.com"},
                {"passwordhash", Hash("restricted@example.com", "restricted secret")}},
            "SERVER_iprestricted", ""},
        {"grid demanded",
            {{"cmd", "fobbetgetdata"}, {"email", "grid@example.com"},
                {"passwordhash", Hash("grid@example.com", "grid secret")}, {"gridresponse", "7,3,9,2,"}},
            "SERVER_gridreqd", "grid"},
        {"grid answered",
            {{"cmd", "fobbetgetdata"}, {"email", "grid@example.com"},
                {"passwordhash", Hash("grid@example.com", "grid secret")}, {"gridresponse", "7,3,9,1,"}},
            "OK", "data"},
        {"yubikey of another key",
            {{"cmd", "fobbetgetdata"}, {"email", "yubikey@example.com"},
                {"passwordhash", Hash("yubikey@example.com", "yubikey secret")}, {"yubikeyotp", std::string(44, 'c')}},
            "SERVER_yubikeyreqd", "yubikey"},
        {"yubikey answered",
            {{"cmd", "fobbetgetdata"}, {"email", "yubikey@example.com"},
                {"passwordhash", Hash("yubikey@example.com", "yubikey secret")}, {"yubikeyotp", kYubikeyOtp}},
            "OK", "data"},
        {"ozmira demanded",
            {{"cmd", "fobbetgetdata"}, {"email", "ozmira@example.com"},
                {"passwordhash", Hash("ozmira@example.com", "ozmira secret")}},
            "SERVER_ozmirareqd", "ozmira"},
        {"ozmira answered",
            {{"cmd", "fobbetgetdata"}, {"email", "ozmira@example.com"},
                {"passwordhash", Hash("ozmira@example.com", "ozmira secret")}, {"ozmiraotp", "428113"}},
            "OK", "data"},
        {"yubikey verified",
            {{"cmd", "fobbetverifyyubikeyotp"}, {"email", "yubikey@example.com"}, {"yubikeyotp", kYubikeyOtp}}, "OK",
            "data"},
        {"yubikey refused",
            {{"cmd", "fobbetverifyyubikeyotp"}, {"email", "yubikey@example.com"}, {"yubikeyotp", "short"}},
            "SERVER_otpwrong", ""},
        {"ozmira verified",
            {{"cmd", "fobbetverifyozmiraotp"}, {"email", "ozmira@example.com"}, {"ozmiraotp", "428113"}}, "OK", "data"},
        {"ozmira refused", {{"cmd", "fobbetverifyozmiraotp"}, {"email", "ozmira@example.com"}, {"ozmiraotp", "1"}},
            "SERVER_otpwrong", ""},
        {"feedback", {{"cmd", "fobbetfeedback"}, {"subject", "s"}, {"message", "m"}}, "OK", ""},
        {"diagnostics report", {{"cmd", "info"}, {"data", "x"}}, "OK", ""},
    };
    // A new Http object for each case keeps the cases apart.
    for (const Case& c : cases) {
        Http http;
        std::string body;
        // ASSERT: a transport failure stops the whole test and reports the case name and the
        // client's error text.
        ASSERT_TRUE(Post(http, ApiUrl(), c.fields, body))
            << c.name << ": " << std::string(http.GetErrorDesc().utf8_str());
        const Answer answer = ParseAnswer(body);
        EXPECT_EQ(answer.rc, c.rc) << c.name;
        EXPECT_EQ(answer.child, c.child) << c.name;
        // Every answer with a child must carry a server_sessionid longer than 25 characters; at()
        // throws when it is missing, and gtest reports that as a failure of this test.
        if (!answer.child.empty()) {
            EXPECT_GT(answer.attributes.at("server_sessionid").size(), 25u) << c.name;
        }
    }
}

TEST_F(ServiceAnswers, DataRowCarriesVaultAndFactorKeys)
{
    // If the Post or the parse fails, the failure is only marked, and operator[] on the empty map
    // then makes the lookups below compare against empty strings.
    auto fetch = [this](const std::vector<std::pair<std::string, std::string>>& fields) {
        Http http;
        std::string body;
        EXPECT_TRUE(Post(http, ApiUrl(), fields, body));
        return ParseAnswer(body).attributes;
    };
    auto plain = fetch({{"cmd", "fobbetgetdata"}, {"email", "plain@example.com"},
        {"passwordhash", Hash("plain@example.com", "plain secret")}});
    // The xml attribute must equal what VaultGenerator makes for the same email and password, with
    // the argument 3.
    EXPECT_EQ(plain["xml"], VaultGenerator("plain@example.com", "plain secret", 3).Xml());
    // A sum of zero means none of the three second-factor attributes is present for an account
    // without a second factor.
    EXPECT_EQ(plain.count("yubikeyenabled") + plain.count("ozmiraenabled") + plain.count("otpsecretenckey"), 0u);

    auto yubikey = fetch({{"cmd", "fobbetgetdata"}, {"email", "yubikey@example.com"},
        {"passwordhash", Hash("yubikey@example.com", "yubikey secret")}, {"yubikeyotp", kYubikeyOtp}});
    EXPECT_EQ(yubikey["yubikeyenabled"], "1");
    EXPECT_EQ(yubikey["yubikeyofflineok"], "0");
    // The offline hash is the envelope key made from the label yubikeyoffline and the OTP that was
    // sent.
    EXPECT_EQ(yubikey["yubikeypasswordhash"], VaultGenerator::EnvelopeKey("yubikeyoffline", kYubikeyOtp));
    EXPECT_EQ(yubikey["otpsecretenckey"].size(), 64u);
    auto verified =
        fetch({{"cmd", "fobbetverifyyubikeyotp"}, {"email", "yubikey@example.com"}, {"yubikeyotp", kYubikeyOtp}});
    // Verifying the OTP on its own must hand back the same 64-character key that the data row
    // carried as otpsecretenckey.
    EXPECT_EQ(verified["otpsecretkey"], yubikey["otpsecretenckey"]);

    auto ozmira = fetch({{"cmd", "fobbetgetdata"}, {"email", "ozmira@example.com"},
        {"passwordhash", Hash("ozmira@example.com", "ozmira secret")}, {"ozmiraotp", "428113"}});
    EXPECT_EQ(ozmira["ozmiraenabled"], "1");
    EXPECT_EQ(ozmira["ozmiraofflineok"], "1");
    EXPECT_EQ(ozmira["ozmirapassword"].size(), 64u);
    // This account's session id is a fixed 31-character value, which still exceeds the 25 that the
    // first test demands.
    EXPECT_EQ(ozmira["server_sessionid"], "0123456789012345678901234567890");
}

TEST_F(ServiceAnswers, MisbehavesForOneAccountOrAll)
{
    // A per-account mode for the grid account and a two-request mode for everyone are both set
    // before any request is sent.
    Misbehaviour wrongRoot;
    wrongRoot.mode = "wrongroot";
    ASSERT_TRUE(service.MisbehaveFor("grid@example.com", wrongRoot));
    Misbehaviour malformed;
    malformed.mode = "malformed";
    malformed.count = 2;
    service.Misbehave(malformed);

    std::string body;
    Http a, b, c, d;
    // The grid account's request gets wrongroot, a body rooted at response. The malformed count is
    // not used up by it, as requests b and c show.
    ASSERT_TRUE(Post(a, ApiUrl(), {{"cmd", "fobbetgetdata"}, {"email", "grid@example.com"}}, body));
    EXPECT_NE(body.find("<response rc=\"OK\"/>"), std::string::npos) << body;
    // These two requests use up the count of 2, so their bodies must not parse as XML.
    for (Http* http : {&b, &c}) {
        ASSERT_TRUE(Post(*http, ApiUrl(), {{"cmd", "info"}}, body));
        pugi::xml_document doc;
        EXPECT_FALSE(doc.load_buffer(body.data(), body.size())) << body;
    }
    // With the count spent, the fourth request is answered normally.
    ASSERT_TRUE(Post(d, ApiUrl(), {{"cmd", "info"}}, body));
    EXPECT_EQ(ParseAnswer(body).rc, "OK");
    // The log holds all four requests, including the ones that misbehaved.
    EXPECT_EQ(service.Requests().size(), 4u);
}

TEST(ServiceAccountsFile, RejectsIncompleteAccounts)
{
    // Each text must be refused. The list runs from a top-level array to accounts that lack an
    // email or a password.
    const char* bad[] = {
        "[]",
        "{\"accounts\": [{\"password\": \"p\"}]}",
        "{\"accounts\": [{\"email\": \"a@b.c\"}]}",
        "{\"accounts\": [{\"email\": \"a@b.c\", \"passwordhash\": \"h\", \"vault\": {\"sites\": 1}}]}",
        "{\"accounts\": [{\"email\": \"a@b.c\", \"password\": \"p\", \"vaultfile\": \"missing.xml\"}]}",
    };
    for (const char* text : bad) {
        std::vector<ServiceAccount> accounts;
        std::string error;
        // Every text must produce both a false return and a non-empty error.
        EXPECT_FALSE(ParseServiceAccounts(text, FOBBET_TEST_DATA_DIR, accounts, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// The program, as other tests and the command line use it.
TEST(TestServiceProgram, ServesHttpAndHttpsAndTakesControlRequests)
{
    BypassProxies();
    // mkdtemp replaces the XXXXXX in place, so dir names the new folder. It holds the HTTPS files
    // and the request log and is removed at the end.
    char dir[] = "/tmp/fobbet-testservice-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The same checks run once over plain HTTP (empty httpsDir) and once over HTTPS.
    for (const bool https : {false, true}) {
        TestServiceProcess process;
        TestServiceProcess::Options options;
        options.accountsFile = FOBBET_TEST_DATA_DIR "/accounts.json";
        options.httpsDir = https ? dir : "";
        options.logFile = std::string(dir) + "/requests.log";
        std::string error;
        ASSERT_TRUE(process.Start(options, error)) << error;
        EXPECT_GT(process.Port(), 0);

        Misbehaviour m;
        m.mode = "500";
        // The mode is set with an empty account name. The first request below must fail with
        // status 500 and the second must pass, so with count unset the mode covers one request.
        ASSERT_TRUE(process.Misbehave(m, "", error)) << error;
        // The CA file is set only around these requests and reset to empty at 279, so later tests
        // in this process do not keep it.
        Http::SetDefaultCaFile(wxString::FromUTF8(process.CaFile().c_str()));
        {
            Http failing, passing;
            std::string body;
            // An arbitrary path prefix before tessarin/api.php must still reach the API.
            const std::string url = process.BaseUrl() + "any/prefix/tessarin/api.php";
            EXPECT_FALSE(Post(failing, url, {{"cmd", "info"}}, body));
            EXPECT_EQ(std::string(failing.GetErrorDesc().utf8_str()), "Received statuscode=500");
            // The & in the value checks form encoding: the log must show it as %26, and Field must
            // decode it back to a&b.
            EXPECT_TRUE(Post(passing, url, {{"cmd", "info"}, {"data", "a&b"}}, body))
                << std::string(passing.GetErrorDesc().utf8_str());
        }
        Http::SetDefaultCaFile(wxString());

        std::vector<RecordedRequest> requests;
        ASSERT_TRUE(process.Requests(requests, error)) << error;
        // Both requests are recorded, the one answered with 500 included, so the passing one sits
        // at index 1.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].body, "cmd=info&data=a%26b");
        EXPECT_EQ(requests[1].Field("data"), "a&b");
        // Reading the log again after ClearRequests must give nothing. Stop ends this round's
        // process before the next round starts its own.
        ASSERT_TRUE(process.ClearRequests(error)) << error;
        ASSERT_TRUE(process.Requests(requests, error)) << error;
        EXPECT_TRUE(requests.empty());
        process.Stop();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
