/*
 * Runs the export command of the command-line program on data files made by the suite's
 * VaultGenerator: XML and binary forms, a protected .sxml file, and envelopes for offline second
 * factors. The tests check exit codes, exact one-line errors, CSV and JSON output, partial reads,
 * unwritable output, pipes, terminal echo and core-dump limits. Expected output is built in this
 * process by ParseXml and CsvWriter from the same generator, so the child and the test read
 * identical documents. Files go into a TempHome folder through a CliRunner, and each run
 * overwrites that runner's fixed input and output files.
 */
#include "app/Properties.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "tests/cli/CliRunner.h"
#include "tests/support/TempHome.h"
#include "tools/generator/VaultGenerator.h"
#include "ui/export/CsvWriter.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

const std::string Email = "cli.user@fobbet.example";
const std::string Password = "pass word, with \"quotes\"";
const std::string OzmiraPassword = "8c1144fb97e3bd5ce6346f8afe83b16323881c474e2cfef494260c0c4a4c6681";
const std::string YubiKeyOtp = "cccccckdvrjfhuevliuvbrrdtlfjcgdltuthkjtnifdh";
const std::string SameYubiKeyOtp = "cccccckdvrjfgbcnbjfrgkvddldvnkhbtrjfkhlnvcij";
// This shares YubiKeyOtp's last 32 characters but not its first 12, so it stands for a different
// key.
const std::string OtherYubiKeyOtp = "ccccccjjgbcdhuevliuvbrrdtlfjcgdltuthkjtnifdh";

using CliRun = CliRunner::Run;

class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { generator = new VaultGenerator(Email, Password, 12); }
    static void TearDownTestSuite()
    {
        delete generator;
        generator = nullptr;
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        return runner.WriteFile(name, bytes);
    }

    CliRun RunCli(const std::vector<std::string>& args, const std::string& input, std::string out = std::string()) const
    {
        return runner.Cli(args, input, std::move(out));
    }

    // --format is always passed, with csv unless the caller chooses otherwise.
    CliRun Export(const std::string& file, const std::string& input, const std::string& email = Email,
        const std::string& format = "csv") const
    {
        return RunCli({"export", "--email", email, "--format", format, file}, input);
    }

    // The model the file should produce, parsed in this process.
    static VaultData ExpectedVault(VaultForm form)
    {
        Properties properties;
        properties.SetString(wxS("keyhextemp"), wxString::FromUTF8(generator->KeyHex().c_str()));
        VaultData vault;
        EXPECT_TRUE(ParseXml(generator->Document(form), vault, properties));
        return vault;
    }

    static VaultGenerator* generator;
    TempHome home;
    CliRunner runner{home.Path()};
};

VaultGenerator* CliTest::generator = nullptr;

TEST_F(CliTest, ExitCodesAndOneLineErrors)
{
    // The non-ASCII UTF-8 bytes in the name check that such a path reaches the program and opens
    // unchanged.
    const std::string xmlFile = WriteFile("Tresor \xc3\xbc \xe6\x9d\xb1_tsn.xml", generator->DataFile(VaultForm::Xml));
    const std::string binaryFile = WriteFile("bin_tsn.act.xml", generator->DataFile(VaultForm::Binary));
    std::string sxml;
    ASSERT_TRUE(VaultGenerator::ProtectedDataFile(generator->DataFile(VaultForm::Xml), sxml));
    const std::string sxmlFile = WriteFile("vault_tsn.act.sxml", sxml);
    const std::string emptyFile = WriteFile("empty.xml", "");
    // 1 GiB and one byte, sparse: it takes no room on disk.
    const std::string hugeFile = WriteFile("huge.xml", "");
    // Truncating to 2^30 + 1 = 1073741825 bytes makes a sparse file one byte over the limit. It
    // fails with the same message and exit code 3 as a missing file.
    ASSERT_EQ(0, truncate(hugeFile.c_str(), (off_t(1) << 30) + 1));
    // The payload decrypts correctly but holds no vault, which gives exit code 6 rather than a
    // decryption failure.
    const std::string noVaultFile = WriteFile("novault.xml", Encrypt(generator->KeyHex(), "TSB64ZXJyb3I="));
    // Each envelope file is locked to one offline factor value given here, and the cases below try
    // right, wrong, missing and badly sized values.
    auto envelope = [&](const std::string& kind, const std::string& factor) {
        return WriteFile(kind + ".xml", generator->EnvelopeDataFile(VaultForm::Xml, kind, factor));
    };
    const std::string ozmiraFile = envelope("ozmiraoffline", OzmiraPassword);
    const std::string yubiKeyFile = envelope("yubikeyoffline", YubiKeyOtp);
    const std::string pw = Password + "\n";
    const std::string decryptionFailed =
        "Decryption Failed: We could not decrypt the specified file with the credentials you provided. "
        "Please ensure your credentials are correct.\n";

    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string err;  // exact stderr when not empty
    } cases[] = {
        {"no command", {}, pw, 2, ""},
        {"unknown command", {"open", xmlFile}, pw, 2, ""},
        {"no email", {"export", xmlFile}, pw, 2, ""},
        {"no file", {"export", "--email", Email}, pw, 2, ""},
        {"two files", {"export", "--email", Email, xmlFile, xmlFile}, pw, 2, ""},
        {"bad format", {"export", "--email", Email, "--format", "xml", xmlFile}, pw, 2, ""},
        {"password option", {"export", "--email", Email, "--password=" + Password, xmlFile}, pw, 2, ""},
        {"no password on stdin", {"export", "--email", Email, xmlFile}, "", 2, ""},
        {"xml file", {"export", "--email", Email, xmlFile}, pw, 0, ""},
        {"missing file", {"export", "--email", Email, xmlFile + ".gone"}, pw, 3,
            "Failed to open file: We could not open the specified file. Please check that the file exists.\n"},
        {"empty file", {"export", "--email", Email, emptyFile}, pw, 3, ""},
        {"file over 1 GiB", {"export", "--email", Email, hugeFile}, pw, 3,
            "Failed to open file: We could not open the specified file. Please check that the file exists.\n"},
        {"wrong password", {"export", "--email", Email, xmlFile}, "Pass word\n", 4, decryptionFailed},
        {"binary, email as stored", {"export", "--email", Email, binaryFile}, pw, 0, ""},
        {"binary, other capitals", {"export", "--email", "Cli.User@fobbet.example", binaryFile}, pw, 4,
            decryptionFailed},
        {"sxml", {"export", "--email", Email, sxmlFile}, pw, 0, ""},
        {"ozmira right", {"export", "--email", Email, ozmiraFile}, pw + OzmiraPassword + "\n", 0, ""},
        {"ozmira missing", {"export", "--email", Email, ozmiraFile}, pw, 5, ""},
        {"ozmira one-time password", {"export", "--email", Email, ozmiraFile}, pw + "123456\n", 4, decryptionFailed},
        {"ozmira 63 characters", {"export", "--email", Email, ozmiraFile}, pw + OzmiraPassword.substr(1) + "\n", 4,
            decryptionFailed},
        {"ozmira too long", {"export", "--email", Email, ozmiraFile}, pw + OzmiraPassword + "0\n", 5,
            "Invalid Ozmira Offline Password: The Ozmira Offline Password you provided is invalid. When using "
            "Ozmira, ensure that you press the 'Copy Offline Password' button and not the 'Generate One Time "
            "Password' button.\n"},
        {"document without a vault", {"export", "--email", Email, noVaultFile}, pw, 6, ""},
        {"ozmira wrong", {"export", "--email", Email, ozmiraFile}, pw + std::string(64, 'b') + "\n", 6, ""},
        {"yubikey same key", {"export", "--email", Email, yubiKeyFile}, pw + SameYubiKeyOtp + "\r\n", 0, ""},
        {"yubikey missing", {"export", "--email", Email, yubiKeyFile}, pw, 5, ""},
        {"yubikey 43", {"export", "--email", Email, yubiKeyFile}, pw + YubiKeyOtp.substr(1) + "\n", 4,
            decryptionFailed},
        {"yubikey other key", {"export", "--email", Email, yubiKeyFile}, pw + OtherYubiKeyOtp + "\n", 6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun run = RunCli(c.args, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.exitCode == 0) {
            // A successful run must begin with the CSV header and leave stderr empty.
            EXPECT_EQ(run.out.compare(0, 45, CsvWriter::Header), 0);
            EXPECT_TRUE(run.err.empty()) << run.err;
            continue;
        }
        EXPECT_TRUE(run.out.empty());
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err);
        }
        // Neither the password nor the key it derives shows anywhere.
        EXPECT_EQ(run.err.find(Password), std::string::npos);
        // The derived key is checked as hex, the form the generator gives it in.
        EXPECT_EQ(run.err.find(generator->KeyHex()), std::string::npos);
    }
}

// The per-user key of an ".sxml" file that is there but cannot serve is an
// internal failure said as what it is, never a wrong password.
TEST_F(CliTest, SxmlWithAnUnusableKeySaysWhy)
{
    std::string sxml;
    ASSERT_TRUE(VaultGenerator::ProtectedDataFile(generator->DataFile(VaultForm::Xml), sxml));
    const std::string sxmlFile = WriteFile("vault_tsn.act.sxml", sxml);
    const std::string keyPath = home.ConfigHome() + "/fobbet/protection.key";
    std::ifstream in(keyPath, std::ios::binary);
    const std::string goodKey((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Protecting the file must already have left a 32-byte key file under the config home; the
    // cases below replace it and change its mode.
    ASSERT_EQ(goodKey.size(), 32u);

    const struct {
        const char* label;
        std::string key;
        mode_t mode;
        std::string err;
    } cases[] = {
        {"wrong size", goodKey + "x", 0600,
            "Damaged Key: The key that protects your saved settings and .sxml files is damaged. It was left as it is: "
            "restore the keyring item \"Fobbet data protection key\" or the key file from a backup.\n"},
        {"readable by others", goodKey, 0644,
            "Key File Refused: The key that protects your saved settings and .sxml files is kept in " + keyPath +
                ", which is not a plain file of yours with mode 0600, so it is not used. Make it one (chmod 600) and "
                "try again.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(keyPath, std::ios::binary | std::ios::trunc) << c.key;
        ASSERT_EQ(chmod(keyPath.c_str(), c.mode), 0);
        const CliRun run = Export(sxmlFile, Password + "\n");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(CliTest, CsvIsTheModelWrittenByTheCsvWriter)
{
    // Both forms must give the same CSV that CsvWriter makes from the form parsed here.
    for (const VaultForm form : {VaultForm::Xml, VaultForm::Binary}) {
        const CliRun run = Export(WriteFile("vault.xml", generator->DataFile(form)), Password + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, CsvWriter::Write(ExpectedVault(form)));
    }
}

// The cipher has no integrity check: a document cut off part-way decrypts
// cleanly. The sites read whole are written, and the exit code and one line
// on stderr say the vault was read only in part.
TEST_F(CliTest, CutOffDocumentWritesTheWholeSitesAndExitsNine)
{
    const std::string xml = generator->Xml();
    size_t start = 0;
    // Starting each search one past the last match finds the next occurrence, so six searches land
    // on the sixth "<account " tag.
    for (int i = 0; i < 6; ++i)
        start = xml.find("<account ", start + 1);
    struct Case {
        const char* label;
        size_t cut;
        size_t sites;
    };
    const Case cases[] = {
        {"inside a start tag", start + 20, 5},
        {"after a whole start tag", xml.find('>', start) + 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string cut = xml.substr(0, c.cut);
        const CliRun run = Export(WriteFile("cut.xml", Encrypt(generator->KeyHex(), cut)), Password + "\n");
        EXPECT_EQ(run.exitCode, 9) << run.err;
        // The sites before the cut; a site cut after its start tag has no login yet.
        VaultData expected = ExpectedVault(VaultForm::Xml);
        expected.accounts.resize(c.sites);
        if (c.sites == 6)
            expected.accounts.back().logins.clear();
        EXPECT_EQ(run.out, CsvWriter::Write(expected));
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find("read only in part"), std::string::npos) << run.err;
        // Because each site takes one line, the sixth start tag is on row 7, and the error points
        // there.
        EXPECT_NE(run.err.find("row 7, column "), std::string::npos) << run.err;  // one site a line
        EXPECT_NE(run.err.find(std::to_string(c.sites) + " sites were read"), std::string::npos) << run.err;
    }
}

TEST_F(CliTest, JsonHoldsEveryAttributeOfTheModel)
{
    const CliRun run =
        Export(WriteFile("vault.xml", generator->DataFile(VaultForm::Xml)), Password + "\n", Email, "json");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    const VaultData vault = ExpectedVault(VaultForm::Xml);

    auto expectAttributes = [](const nlohmann::json& object, const AttributeMap& attributes) {
        ASSERT_TRUE(object.is_object());
        EXPECT_EQ(object.size(), attributes.size());
        for (const auto& attribute : attributes)
            EXPECT_EQ(object.value(std::string(attribute.first), std::string("<absent>")), attribute.second);
    };
    expectAttributes(json.at("attributes"), vault.attributes);
    const nlohmann::json& accounts = json.at("accounts");
    ASSERT_EQ(accounts.size(), vault.accounts.size());
    for (size_t a = 0; a < vault.accounts.size(); ++a) {
        expectAttributes(accounts[a].at("attributes"), vault.accounts[a].attributes);
        const nlohmann::json& logins = accounts[a].at("logins");
        ASSERT_EQ(logins.size(), vault.accounts[a].logins.size());
        for (size_t l = 0; l < logins.size(); ++l) {
            const Login& login = vault.accounts[a].logins[l];
            expectAttributes(logins[l].at("attributes"), login.attributes);
            ASSERT_EQ(logins[l].at("fields").size(), login.fields.size());
            for (size_t f = 0; f < login.fields.size(); ++f)
                expectAttributes(logins[l].at("fields")[f].at("attributes"), login.fields[f].attributes);
        }
    }
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsNoSuccess)
{
    const std::string file = WriteFile("vault.xml", generator->DataFile(VaultForm::Xml));
    // Writing to /dev/full fails, so the export must end with exit code 1 and the message instead
    // of success.
    const CliRun run = RunCli({"export", "--email", Email, file}, Password + "\n", "/dev/full");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("could not write the output"), std::string::npos) << run.err;
}

TEST_F(CliTest, TerminalInputIsNotEchoed)
{
    const std::string file = WriteFile("vault.xml", generator->DataFile(VaultForm::Xml));
    std::string screen;
    const int exitCode =
        CliRunner::OnTerminal({"export", "--email", Email, file}, {{"Master password: ", Password}}, screen);
    EXPECT_EQ(exitCode, 0) << screen;
    EXPECT_NE(screen.find(CsvWriter::Header), std::string::npos) << screen;
    // The password was typed on the terminal but does not appear in what it showed, so echo was
    // off.
    EXPECT_EQ(screen.find(Password), std::string::npos) << screen;
}

// The data file may come through a pipe, which has no size up front.
TEST_F(CliTest, DataFileIsReadFromAPipe)
{
    const std::string fifo = home.Path() + "/vault.fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string content = generator->DataFile(VaultForm::Xml);
    // Opening a FIFO for writing blocks until the child opens it to read, so the writer runs on
    // its own thread and is joined after the export.
    std::thread writer([&fifo, &content] { std::ofstream(fifo, std::ios::binary) << content; });
    const CliRun run = Export(fifo, Password + "\n");
    writer.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, CsvWriter::Write(ExpectedVault(VaultForm::Xml)));
}

// Seen while it waits for the master password, before it holds any secret:
// the core file limit is zero, and the process is not dumpable, which makes
// its /proc files root's.
TEST_F(CliTest, CoreDumpsAreOffFromTheStart)
{
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As much of a core as this process may allow, so that only the
        // program itself can bring the limit to zero.
        rlimit limit{};
        // The soft limit is raised to the hard one before exec, so a zero limit seen later can
        // only come from the program.
        getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_CORE, &limit);
        execl(FOBBET_CLI_PATH, FOBBET_CLI_PATH, "export", "--email", Email.c_str(), "vault.xml",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string screen;
    char buffer[256];
    // This reads until the prompt shows or 15000 ms pass with no output; the program is then
    // waiting, and the /proc files are read at that point.
    while (screen.find("Master password: ") == std::string::npos) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 15000) <= 0)
            break;
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break;
        screen.append(buffer, static_cast<size_t>(n));
    }
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string limits = CliRunner::ReadAll(proc + "/limits");
    struct stat info {};
    const int statResult = stat((proc + "/status").c_str(), &info);
    // No password is ever typed, so the child is killed once its /proc files are read.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(terminal);

    ASSERT_NE(screen.find("Master password: "), std::string::npos) << screen;
    const size_t line = limits.find("Max core file size");
    ASSERT_NE(line, std::string::npos) << limits;
    // The text after the label holds the soft limit and then the hard limit, read here as
    // whitespace-separated words; both must be 0.
    std::istringstream fields(limits.substr(line + std::strlen("Max core file size")));
    std::string soft;
    std::string hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0");
    EXPECT_EQ(hard, "0");
    ASSERT_EQ(statResult, 0);
    // Root owns those files anyway; for anyone else this shows the flag.
    if (geteuid() != 0) {
        // A process that is not dumpable has its /proc files owned by root, which is seen only
        // when the test runs as another user.
        EXPECT_EQ(info.st_uid, 0u);
    }
}

TEST_F(CliTest, HelpDescribesInputFormatsAndExitCodes)
{
    const CliRun run = RunCli({"--help"}, "");
    EXPECT_EQ(run.exitCode, 0);
    // The help text must name both commands, their options, the standard-input layout and exit
    // codes 7, 8 and 9.
    for (const char* part : {"export --email EMAIL [--format csv|json] [--server URL] [--ca-file PEM] FILE",
             "fetch --email EMAIL", "--save-encrypted FILE", "Standard input", "line 2", "json", "Exit codes", "  7  ",
             "  8  ", "  9  the vault was read only in part"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
}

}  // namespace
