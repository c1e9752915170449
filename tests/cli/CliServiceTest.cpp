#include "app/Properties.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "tests/cli/CliRunner.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tools/generator/VaultGenerator.h"
#include "tools/testservice/TestService.h"
#include "tools/testservice/TlsMaterial.h"
#include "ui/export/CsvWriter.h"
#include "vault/DataFile.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const std::string Email = "fetch.user@fobbet.example";
// The spaces, comma and quotes check that the password passes through standard input unchanged,
// and the error checks search stderr for this exact text.
const std::string Password = "pass word, with \"quotes\"";
const std::string YubiKeyOtp = "cccccckdvrjfhuevliuvbrrdtlfjcgdltuthkjtnifdh";
// This shares its first 12 characters with YubiKeyOtp, the part Start registers as the key's id,
// so the two count as the same key.
const std::string SameYubiKeyOtp = "cccccckdvrjfgbcnbjfrgkvddldvnkhbtrjfkhlnvcij";
const std::string OzmiraOtp = "428519";
const std::string OtpSecretKey = std::string(64, 'd');
const std::string OzmiraPassword = "8c1144fb97e3bd5ce6346f8afe83b16323881c474e2cfef494260c0c4a4c6681";

// fobbet-cli against the local test service, which runs in this process on
// 127.0.0.1 and is named with --server.
class CliServiceTest : public ::testing::Test {
protected:
    // One generator serves every test of the suite, so each test's service and its expected output
    // share the same document and key.
    static void SetUpTestSuite() { generator = new VaultGenerator(Email, Password, 12); }
    static void TearDownTestSuite()
    {
        delete generator;
        generator = nullptr;
    }

    void SetUp() override
    {
        // Both spellings are set because HTTP libraries read either one.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    }
    void TearDown() override
    {
        // Several tests call Stop themselves, so this call can come after the service was already
        // stopped.
        if (service)
            service->Stop();
    }

    // The account fetch.user with the given factor and data row; a few
    // others to be refused.
    void Start(const std::string& factor = "", const std::map<std::string, std::string>& row = {},
        const TlsMaterial* tls = nullptr)
    {
        ServiceAccount account;
        account.email = Email;
        // The hash is derived the way the client derives it, from the email and the password, so
        // only that pair is accepted.
        account.passwordHash = ToUtf8(DerivePasswordHash(wxString::FromUTF8(Email.c_str()), Wide(Password)));
        account.vaultXml = vaultXml.empty() ? generator->Xml() : vaultXml;
        account.factor = factor;
        account.gridChallenge = "A1 B2 C3 D4";
        // The user types "7 3 9 1" in the tests; the service compares this comma-ended form, so
        // the program must turn the typed values into it.
        account.gridResponse = "7,3,9,1,";
        account.yubikeyIds = {YubiKeyOtp.substr(0, 12)};
        account.ozmiraOtps = {OzmiraOtp};
        account.otpSecretKey = OtpSecretKey;
        account.dataAttributes = row;
        // The copy differs only in its email, its hash and ipRestricted, which gives the
        // restricted-address refusal.
        ServiceAccount restricted = account;
        restricted.email = "moved@fobbet.example";
        restricted.passwordHash = ToUtf8(DerivePasswordHash(wxS("moved@fobbet.example"), Wide(Password)));
        restricted.ipRestricted = true;

        // A new service replaces the old pointer. Loops call Stop at the end of each case before
        // the next Start, so only one service is running at a time.
        service = std::make_unique<TestService>(std::vector<ServiceAccount>{account, restricted});
        std::string error;
        // A failed ASSERT here returns only from Start, not from the calling test.
        ASSERT_TRUE(tls ? service->Start(*tls, error) : service->Start(error)) << error;
    }

    static wxString Wide(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

    CliRunner::Run Fetch(
        const std::string& input, std::vector<std::string> extra = {}, const std::string& email = Email) const
    {
        // Extra arguments go after --server, so a test can add --save-encrypted or --ca-file.
        std::vector<std::string> args = {"fetch", "--email", email, "--server", service->BaseUrl()};
        args.insert(args.end(), extra.begin(), extra.end());
        return runner.Cli(args, input);
    }

    // What the program should print for the generated vault.
    static std::string ExpectedCsv()
    {
        Properties properties;
        // ParseXml gets the generator's key through the keyhextemp property, which lets it decrypt
        // the same document the service sends.
        properties.SetString(wxS("keyhextemp"), Wide(generator->KeyHex()));
        VaultData vault;
        EXPECT_TRUE(ParseXml(generator->Xml(), vault, properties));
        return CsvWriter::Write(vault);
    }

    static void ExpectOneLine(const CliRunner::Run& run, int exitCode, const std::string& err = std::string())
    {
        EXPECT_EQ(run.exitCode, exitCode) << run.err;
        EXPECT_TRUE(run.out.empty());
        ASSERT_FALSE(run.err.empty());
        // The only newline must be the last character, so the error is exactly one line. An empty
        // err has already stopped the check at the ASSERT above.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        if (!err.empty()) {
            EXPECT_EQ(run.err, err);
        }
        EXPECT_EQ(run.err.find(Password), std::string::npos);
    }

    // The connectivity box, then the reason the request failed, which
    // starts with reasonStart.
    static void ExpectConnectivityFailure(const CliRunner::Run& run, const std::string& reasonStart)
    {
        EXPECT_EQ(run.exitCode, 7) << run.err;
        EXPECT_TRUE(run.out.empty());
        // A connectivity failure is two lines: the fixed box text, then a line that starts with
        // "fobbet-cli: " and the reason.
        const size_t firstEnd = run.err.find('\n');
        ASSERT_NE(firstEnd, std::string::npos) << run.err;
        EXPECT_EQ(run.err.substr(0, firstEnd + 1), ConnectivityFailure);
        const std::string reason = run.err.substr(firstEnd + 1);
        // rfind with position 0 returns 0 only when the reason starts with the given text.
        EXPECT_EQ(reason.rfind("fobbet-cli: " + reasonStart, 0), 0u) << reason;
        EXPECT_EQ(reason.find('\n'), reason.size() - 1) << reason;
        EXPECT_EQ(run.err.find(Password), std::string::npos);
    }

    static const std::string ConnectivityFailure;
    static VaultGenerator* generator;
    // The vault document the service sends; the generator's when empty.
    std::string vaultXml;
    TempHome home;
    // home is declared before runner, so home.Path() exists when runner is built. service is
    // declared last, so it is destroyed before the folder.
    CliRunner runner{home.Path()};
    std::unique_ptr<TestService> service;
};

VaultGenerator* CliServiceTest::generator = nullptr;
const std::string CliServiceTest::ConnectivityFailure =
    "Internet Connectivity Failure: We could not connect to the Internet. Please check your Internet settings and "
    "try again. Error: frameopen(2)\n";

}  // namespace

TEST_F(CliServiceTest, FetchWritesTheVaultAndAnEncryptedCopyThatExportOpensOffline)
{
    Start();
    const std::string copy = home.Path() + "/copy_tsn.xml";

    // A single password line is enough because the account has no second factor.
    const CliRunner::Run fetched = Fetch(Password + "\n", {"--save-encrypted", copy});

    ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
    EXPECT_TRUE(fetched.err.empty()) << fetched.err;
    EXPECT_EQ(fetched.out, ExpectedCsv());
    // The saved copy is exactly the generator's document encrypted with its key, byte for byte,
    // and the test also requires mode 0600.
    EXPECT_EQ(CliRunner::ReadAll(copy), Encrypt(generator->KeyHex(), generator->Xml()));
    struct stat info {};
    ASSERT_EQ(stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::vector<RecordedRequest> requests = service->Requests();
    // The fetch takes one request, and that request names the client with tessarinappname.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Field("tessarinappname"), "fobbet");

    // Stopping the service before export shows that the copy opens offline.
    service->Stop();  // the copy needs no service
    const CliRunner::Run exported = runner.Cli({"export", "--email", Email, copy}, Password + "\n");
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, fetched.out);
}

// A copy whose name ends in ".sxml" is read back as protected for the user
// who wrote it, so it is written protected.
TEST_F(CliServiceTest, SxmlCopyOpensForItsOwnUserOnly)
{
    Start();
    const std::string copy = home.Path() + "/copy_tsn.act.sxml";

    const CliRunner::Run fetched = Fetch(Password + "\n", {"--save-encrypted", copy});

    ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
    const std::string layer2 = Encrypt(generator->KeyHex(), generator->Xml());
    const std::string written = CliRunner::ReadAll(copy);
    // The protected file must not contain the encrypted document in the clear, but unprotecting it
    // gives that document back.
    EXPECT_EQ(written.find(layer2), std::string::npos);
    EXPECT_EQ(UnprotectSxml(written), layer2);
    service->Stop();

    const CliRunner::Run exported = runner.Cli({"export", "--email", Email, copy}, Password + "\n");
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, fetched.out);

    const std::string otherUser = home.Path() + "/other-user";
    // A different XDG_CONFIG_HOME acts as another user without the per-user key, and the program
    // reports it as failed decryption with exit code 4.
    ScopedEnv otherConfig("XDG_CONFIG_HOME", otherUser.c_str());
    ExpectOneLine(runner.Cli({"export", "--email", Email, copy}, Password + "\n"), 4,
        "Decryption Failed: We could not decrypt the specified file with the credentials you provided. "
        "Please ensure your credentials are correct.\n");
}

// With a keyring on the session bus the key of ".sxml" copies is its item;
// another user (another keyring, no key file) cannot open them.
TEST_F(CliServiceTest, SxmlCopyKeyIsInTheKeyring)
{
    KeyringSession keyring(home.Path() + "/keyring");
    ASSERT_TRUE(keyring.Started());
    Start();
    const std::string copy = home.Path() + "/copy_tsn.act.sxml";

    const CliRunner::Run fetched = Fetch(Password + "\n", {"--save-encrypted", copy});

    ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
    // With a keyring running, the key is stored as exactly one keyring item, and no protection.key
    // file is written.
    EXPECT_EQ(keyring.ItemsOf("org.fobbet.Fobbet").size(), 1u);
    EXPECT_NE(access((home.ConfigHome() + "/fobbet/protection.key").c_str(), F_OK), 0);
    service->Stop();
    const CliRunner::Run exported = runner.Cli({"export", "--email", Email, copy}, Password + "\n");
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, fetched.out);

    KeyringSession otherUsersKeyring(home.Path() + "/other-keyring");
    ASSERT_TRUE(otherUsersKeyring.Started());
    // Under another keyring session the same copy fails as decryption, exit code 4, just like a
    // missing key file.
    ExpectOneLine(runner.Cli({"export", "--email", Email, copy}, Password + "\n"), 4,
        "Decryption Failed: We could not decrypt the specified file with the credentials you provided. "
        "Please ensure your credentials are correct.\n");
}

// A keyring that stays locked (no prompt can be shown here) and no key file:
// no key is made, nothing is written, and the copy made before still opens
// once the keyring is unlocked.
TEST_F(CliServiceTest, LockedKeyringFailsOnOneLineAndWritesNothing)
{
    const std::string lockedLine =
        "Keyring Locked: The key that protects Fobbet's settings and .sxml files is kept in your keyring, which is "
        "locked or refused access. Unlock the keyring and try again.\n";
    KeyringSession keyring(home.Path() + "/keyring");
    ASSERT_TRUE(keyring.Started());
    Start();
    const std::string before = home.Path() + "/before_tsn.act.sxml";
    const CliRunner::Run fetched = Fetch(Password + "\n", {"--save-encrypted", before});
    ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
    // The first copy is written while the keyring is unlocked, so its key exists before the lock.
    ASSERT_TRUE(keyring.Lock());

    const std::string locked = home.Path() + "/locked_tsn.act.sxml";
    // With the keyring locked, fetch and export both end with exit code 1 and the keyring line. No
    // copy is written, and no key file is made as a fallback.
    ExpectOneLine(Fetch(Password + "\n", {"--save-encrypted", locked}), 1, lockedLine);
    EXPECT_NE(access(locked.c_str(), F_OK), 0);
    ExpectOneLine(runner.Cli({"export", "--email", Email, before}, Password + "\n"), 1, lockedLine);
    EXPECT_NE(access((home.ConfigHome() + "/fobbet/protection.key").c_str(), F_OK), 0);

    ASSERT_TRUE(keyring.Unlock());
    const CliRunner::Run exported = runner.Cli({"export", "--email", Email, before}, Password + "\n");
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, fetched.out);
}

TEST_F(CliServiceTest, SecondFactorIsReadFromTheNextLine)
{
    const struct {
        const char* label;
        const char* factor;
        std::string input;
        int exitCode;
        const char* err;  // exact stderr when set
    } cases[] = {
        {"grid", "grid", Password + "\n7 3 9 1\n", 0, nullptr},
        {"grid refused, then right", "grid", Password + "\n1 1 1 1\n7 3 9 1\n", 0, nullptr},
        {"grid refused", "grid", Password + "\n1 1 1 1\n", 8,
            "The Tessarin service refused the second factor given.\n"},
        {"grid missing", "grid", Password + "\n", 5,
            "The Tessarin service asks for the grid: give the four grid values, separated by single spaces, on the "
            "second line of standard input.\n"},
        {"grid of three values", "grid", Password + "\n7 3 9\n", 4, nullptr},
        {"grid value too long", "grid", Password + "\n7 3 9 10\n", 4, nullptr},
        {"grid with a double space", "grid", Password + "\n7  3 9 1\n", 4, nullptr},
        {"yubikey", "yubikey", Password + "\n" + SameYubiKeyOtp + "\n", 0, nullptr},
        {"yubikey too short", "yubikey", Password + "\n" + YubiKeyOtp.substr(2) + "\n", 4, nullptr},
        {"ozmira", "ozmira", Password + "\n" + OzmiraOtp + "\n", 0, nullptr},
        {"ozmira refused", "ozmira", Password + "\n000000\n", 8, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own service so the factor can change; the Stop at the end of the loop
        // frees it before the next Start.
        Start(c.factor);
        const CliRunner::Run run = Fetch(c.input);
        if (c.exitCode == 0) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.out, ExpectedCsv());
        } else {
            ExpectOneLine(run, c.exitCode, c.err ? c.err : "");
        }
        service->Stop();
    }
}

TEST_F(CliServiceTest, RefusalsAndFailuresEndWithTheirCodeAndText)
{
    const struct {
        const char* label;
        std::string email;
        std::string password;
        std::map<std::string, std::string> row;
        const char* misbehave;
        int exitCode;
        std::string err;
    } cases[] = {
        {"unknown email", "nobody@fobbet.example", Password, {}, nullptr, 8,
            "This email is invalid. Please enter a different email.\n"},
        {"wrong password", Email, "guess", {}, nullptr, 8,
            "This password is incorrect. Please enter a correct password and double check your email.\n"},
        {"restricted address", "moved@fobbet.example", Password, {}, nullptr, 8,
            "Restricted Access: We could not log you in to your account, because your IP address has changed.\n"},
        {"multifactor error", Email, Password, {{"ozmiraenabled", "1"}}, nullptr, 8,
            "Multifactor Authentication Error: We could not log you in to your account, due to a multifactor "
            "authentication error.\n"},
        // For these the second line is the reason.
        {"server error", Email, Password, {}, "status", 7, "Received statuscode=500"},
        {"malformed answer", Email, Password, {}, "malformed", 7, "XML parse error row="},
    };
    std::string stoppedService;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Start("", c.row);
        // The last URL is kept so that, after the loop has stopped every service, nothing is
        // listening at that address.
        stoppedService = service->BaseUrl();
        if (c.misbehave) {
            Misbehaviour trouble;
            trouble.mode = c.misbehave;
            trouble.count = -1;
            service->Misbehave(trouble);
        }
        if (c.exitCode == 7)
            ExpectConnectivityFailure(Fetch(c.password + "\n", {}, c.email), c.err);
        else
            ExpectOneLine(Fetch(c.password + "\n", {}, c.email), c.exitCode, c.err);
        service->Stop();
    }

    // Nothing listens there any more.
    ExpectConnectivityFailure(runner.Cli({"fetch", "--email", Email, "--server", stoppedService}, Password + "\n"),
        "HttpSendRequest: Couldn't connect to server");
}

TEST_F(CliServiceTest, CommandLineOfFetch)
{
    Start();
    const std::string base = service->BaseUrl();
    const struct {
        const char* label;
        std::vector<std::string> args;
    } cases[] = {
        {"server of another host", {"fetch", "--email", Email, "--server", "https://elsewhere.example/"}},
        {"server without scheme", {"fetch", "--email", Email, "--server", "127.0.0.1:80"}},
        {"fetch with a file", {"fetch", "--email", Email, "--server", base, "vault.xml"}},
        {"export keeps no copy", {"export", "--email", Email, "--save-encrypted", "x.xml", "vault.xml"}},
        {"empty ca file", {"fetch", "--email", Email, "--ca-file="}},
        {"missing ca file", {"fetch", "--email", Email, "--server", base, "--ca-file", "absent.pem"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectOneLine(runner.Cli(c.args, Password + "\n"), 2);
    }
    // Because usage errors are caught before any network use, the service sees no request at all.
    EXPECT_TRUE(service->Requests().empty());
}

TEST_F(CliServiceTest, HttpsNeedsATrustedCertificate)
{
    TlsMaterial tls;
    std::string error;
    ASSERT_TRUE(tls.Create("IP:127.0.0.1,DNS:localhost", error)) << error;
    const std::string caFile = runner.WriteFile("ca.pem", tls.CaPem());
    Start("", {}, &tls);
    ASSERT_EQ(service->BaseUrl().rfind("https://127.0.0.1:", 0), 0u);

    const CliRunner::Run trusted = Fetch(Password + "\n", {"--ca-file", caFile});
    EXPECT_EQ(trusted.exitCode, 0) << trusted.err;
    EXPECT_EQ(trusted.out, ExpectedCsv());

    // The box reads as for no network at all; the reason tells them apart.
    const CliRunner::Run untrusted = Fetch(Password + "\n");
    ExpectConnectivityFailure(untrusted, "HttpSendRequest: SSL peer certificate or SSH remote key was not OK: ");
    EXPECT_NE(untrusted.err.find("certificate problem"), std::string::npos) << untrusted.err;
    // Only the trusted fetch reached the service; the failed handshake made no request.
    EXPECT_EQ(service->Requests().size(), 1u);
}

// Each kind of encrypted copy a second-factor account keeps: the offline
// kinds open with export alone, the online kinds complete through the
// service with the one-time password on line 2.
TEST_F(CliServiceTest, EncryptedCopiesOfSecondFactorAccountsOpenWithExport)
{
    const struct {
        const char* label;
        std::map<std::string, std::string> row;
        std::string factorLine;
        bool online;
        int exitCode;
        // What the service's document has between its declaration and its root.
        std::string prolog;
    } cases[] = {
        {"yubikey offline",
            {{"yubikeyenabled", "1"}, {"yubikeyofflineok", "1"},
                {"yubikeypasswordhash", YubikeyOfflineKey(YubiKeyOtp.substr(0, 12))}},
            SameYubiKeyOtp, false, 0, ""},
        {"ozmira offline", {{"ozmiraenabled", "1"}, {"ozmiraofflineok", "1"}, {"ozmirapassword", OzmiraPassword}},
            OzmiraPassword, false, 0, ""},
        {"yubikey online", {{"yubikeyenabled", "1"}, {"yubikeyofflineok", "0"}, {"otpsecretenckey", OtpSecretKey}},
            YubiKeyOtp, true, 0, ""},
        {"ozmira online", {{"ozmiraenabled", "1"}, {"ozmiraofflineok", "0"}, {"otpsecretenckey", OtpSecretKey}},
            OzmiraOtp, true, 0, ""},
        {"ozmira online, refused",
            {{"ozmiraenabled", "1"}, {"ozmiraofflineok", "0"}, {"otpsecretenckey", OtpSecretKey}}, "999999", true, 8,
            ""},
        {"ozmira offline, line break before the root",
            {{"ozmiraenabled", "1"}, {"ozmiraofflineok", "1"}, {"ozmirapassword", OzmiraPassword}}, OzmiraPassword,
            false, 0, "\n"},
        {"yubikey offline, CRLF before the root",
            {{"yubikeyenabled", "1"}, {"yubikeyofflineok", "1"},
                {"yubikeypasswordhash", YubikeyOfflineKey(YubiKeyOtp.substr(0, 12))}},
            SameYubiKeyOtp, false, 0, "\r\n"},
        {"yubikey online, comment before the root",
            {{"yubikeyenabled", "1"}, {"yubikeyofflineok", "0"}, {"otpsecretenckey", OtpSecretKey}}, YubiKeyOtp, true,
            0, "\n<!-- vault -->\n"},
    };
    // The prolog is inserted right after the declaration, so the generator's document must begin
    // with XML_DECLARATION.
    const size_t declaration = std::strlen(XML_DECLARATION);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // An empty prolog leaves vaultXml empty, and Start then sends the generator's own
        // document.
        vaultXml = c.prolog.empty() ? std::string() : std::string(generator->Xml()).insert(declaration, c.prolog);
        Start("", c.row);
        const std::string copy = home.Path() + "/copy.xml";
        const CliRunner::Run fetched = Fetch(Password + "\n", {"--save-encrypted", copy});
        ASSERT_EQ(fetched.exitCode, 0) << fetched.err;

        std::vector<std::string> args = {"export", "--email", Email};
        // Online cases name the service. Offline cases stop it first, so a successful export shows
        // that no request was needed.
        if (c.online) {
            args.push_back("--server");
            args.push_back(service->BaseUrl());
        } else {
            service->Stop();
        }
        args.push_back(copy);
        const CliRunner::Run exported = runner.Cli(args, Password + "\n" + c.factorLine + "\n");
        if (c.exitCode == 0) {
            EXPECT_EQ(exported.exitCode, 0) << exported.err;
            EXPECT_EQ(exported.out, fetched.out);
        } else {
            ExpectOneLine(exported, c.exitCode,
                "Decryption Failed: We could not decrypt the specified file with the credentials you "
                "provided. Please ensure your credentials are correct.\n");
        }
        service->Stop();
    }
}

TEST_F(CliServiceTest, GridPromptShowsTheCoordinatesAndNothingTypedIsEchoed)
{
    Start("grid");
    std::string screen;
    const int exitCode = CliRunner::OnTerminal({"fetch", "--email", Email, "--server", service->BaseUrl()},
        {{"Master password: ", Password}, {"Grid values for A1 B2 C3 D4", "7 3 9 1"}}, screen);
    EXPECT_EQ(exitCode, 0) << screen;
    EXPECT_EQ(screen.find(Password), std::string::npos) << screen;
    // Neither typed line appears on the screen, so the terminal did not echo them; the CSV header
    // shows the run went on to print output.
    EXPECT_EQ(screen.find("7 3 9 1"), std::string::npos) << screen;
    EXPECT_NE(screen.find(CsvWriter::Header), std::string::npos) << screen;
}
