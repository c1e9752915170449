// The lock seen from outside: the real program (its test build, driven
// through ScriptControl) opens a generated vault, from a data file or from
// the local test service, shows its passwords and notes, copies a password;
// a scan of its memory finds the passwords; after the lock no password,
// note, master password, key or service login hash is left, in UTF-8,
// UTF-16 or UTF-32.
#include "crypto/VaultCrypto.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/lock/ProcessMemoryScan.h"
#include "tests/ui/lock/ScriptedProgram.h"
#include "tools/generator/VaultGenerator.h"
#include "tools/testservice/TestService.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace {

const char* const Email = "lock.owner@example.com";

struct Vault {
    std::string password;
    VaultGenerator generator;
    std::string path;

    Vault(const std::string& masterPassword, size_t sites, const std::string& file)
        : password(masterPassword), generator(Email, masterPassword, sites, VaultStyle::Realistic), path(file)
    {
        WriteBytes(path, generator.DataFile(VaultForm::Xml));
    }
};

std::string KeyBytes(const std::string& keyhex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < keyhex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(keyhex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The key as 32-bit words in the other byte order, as some AES key
// schedules keep it.
std::string SwappedWords(const std::string& bytes)
{
    std::string swapped = bytes;
    for (size_t i = 0; i + 3 < swapped.size(); i += 4)
        std::swap(swapped[i], swapped[i + 3]), std::swap(swapped[i + 1], swapped[i + 2]);
    return swapped;
}

void Add(std::vector<ProcessMemoryScan::Needle>& needles, const std::vector<ProcessMemoryScan::Needle>& more)
{
    needles.insert(needles.end(), more.begin(), more.end());
}

// The vault's passwords, and with notes its note lines, the master password
// and the key, in every form the program could hold them.
std::vector<ProcessMemoryScan::Needle> SecretsOf(const Vault& vault, bool notes)
{
    std::vector<ProcessMemoryScan::Needle> needles;
    std::set<std::string> lines;
    for (const GeneratedSite& site : vault.generator.Sites()) {
        if (!site.password.empty())
            Add(needles, ProcessMemoryScan::InEveryEncoding("password of " + site.name, site.password));
        std::istringstream note(site.extra);
        for (std::string line; notes && std::getline(note, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() >= 16)
                lines.insert(line);
        }
    }
    for (const std::string& line : lines)
        Add(needles, ProcessMemoryScan::InEveryEncoding("note line \"" + line + "\"", line));
    Add(needles, ProcessMemoryScan::InEveryEncoding("master password", vault.password));
    Add(needles, ProcessMemoryScan::InEveryEncoding("key (hex)", vault.generator.KeyHex()));
    const std::string key = KeyBytes(vault.generator.KeyHex());
    needles.push_back({"key (bytes)", key});
    needles.push_back({"key (bytes, words swapped)", SwappedWords(key)});
    return needles;
}

// What logs in to the service, and lets a guess of the master password be
// tested offline.
std::string LoginHash(const Vault& vault)
{
    return DerivePasswordHash(wxString::FromUTF8(Email), wxString::FromUTF8(vault.password)).utf8_string();
}

std::vector<ProcessMemoryScan::Needle> ServiceSecretsOf(const Vault& vault, bool notes)
{
    std::vector<ProcessMemoryScan::Needle> needles = SecretsOf(vault, notes);
    Add(needles, ProcessMemoryScan::InEveryEncoding("login hash", LoginHash(vault)));
    return needles;
}

std::string Describe(pid_t pid, const std::vector<ProcessMemoryScan::Needle>& needles,
    const std::vector<ProcessMemoryScan::Hit>& hits, size_t most = 40)
{
    std::ostringstream text;
    for (size_t i = 0; i < hits.size() && i < most; ++i)
        text << needles[hits[i].needle].label << " at 0x" << std::hex << hits[i].address << std::dec << " in "
             << hits[i].mapping << "\n    [" << ProcessMemoryScan::Around(pid, hits[i].address, 96, 160) << "]\n";
    if (hits.size() > most)
        text << "... and " << hits.size() - most << " more\n";
    return text.str();
}

class LockMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "reading the memory of a process that is not dumpable takes root";
        std::string error;
        ASSERT_TRUE(program.Start(FOBBET_SCRIPTED_PATH, error)) << error;
    }

    void Open(const Vault& vault)
    {
        ASSERT_EQ(program.Command({"open", Email, vault.password, vault.path}), "ok open");
    }

    // What the user would have had on the screen: every site's notes, the
    // passwords, a password on the clipboard.
    void ShowSecrets()
    {
        ASSERT_EQ(program.Command({"notes"}), "ok notes");
        ASSERT_EQ(program.Command({"reveal"}), "ok reveal");
        ASSERT_EQ(program.Command({"browse"}), "ok browse");
        ASSERT_EQ(program.Command({"copy"}), "ok copy");
    }

    // The vault served by a local test service in this process, each answer
    // delayed by delay; the program is told where the service is.
    void Serve(const Vault& vault, std::chrono::milliseconds delay = {})
    {
        ServiceAccount account;
        account.email = Email;
        account.passwordHash = LoginHash(vault);
        account.vaultXml = vault.generator.Xml();
        service = std::make_unique<TestService>(std::vector<ServiceAccount>{account});
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
        if (delay.count() > 0) {
            Misbehaviour slow;
            slow.mode = "delay";
            slow.count = -1;
            slow.delayMs = static_cast<long>(delay.count());
            service->Misbehave(slow);
        }
        ASSERT_EQ(program.Command({"service", service->BaseUrl()}), "ok service");
    }

    std::vector<ProcessMemoryScan::Hit> Scan(const std::vector<ProcessMemoryScan::Needle>& needles)
    {
        std::vector<ProcessMemoryScan::Hit> hits;
        std::string error;
        EXPECT_TRUE(ProcessMemoryScan::Find(program.Pid(), needles, hits, error)) << error;
        return hits;
    }

    // Most passwords are in memory while the vault is shown (the scan
    // works), one also as wide text (a shown or copied one).
    void ExpectPasswordsFound(const std::vector<ProcessMemoryScan::Needle>& needles)
    {
        std::set<std::string> found;
        bool wide = false;
        size_t passwords = 0;
        for (const auto& needle : needles)
            passwords += needle.label.rfind("password of", 0) == 0 && needle.label.find("(UTF-8)") != std::string::npos;
        for (const auto& hit : Scan(needles)) {
            const std::string& label = needles[hit.needle].label;
            if (label.rfind("password of", 0) != 0)
                continue;
            found.insert(label);
            wide = wide || label.find("(UTF-32)") != std::string::npos;
        }
        EXPECT_GE(found.size() * 10, passwords * 9) << found.size() << " of " << passwords << " passwords found";
        EXPECT_TRUE(wide) << "no password found as wide text";
    }

    void ExpectNoneFound(const std::vector<ProcessMemoryScan::Needle>& needles)
    {
        const std::vector<ProcessMemoryScan::Hit> hits = Scan(needles);
        EXPECT_TRUE(hits.empty()) << hits.size() << " secrets left in memory:\n"
                                  << Describe(program.Pid(), needles, hits);
    }

    TempHome home;
    // The program's session bus, on which the screen saver's signal is sent:
    // a bus of its own with no service on it, so that no desktop keyring is
    // started for it.
    KeyringSession bus{home.Path() + "/bus", KeyringSession::Kind::WithoutService};
    ScriptedProgram program;
    std::unique_ptr<TestService> service;
};

TEST_F(LockMemoryTest, LockCommandLeavesNoSecretOfTheVaultInMemory)
{
    const Vault vault("Padlock-Test master #4821", 300, home.Path() + "/vault.xml");
    const std::vector<ProcessMemoryScan::Needle> secrets = SecretsOf(vault, true);
    Open(vault);
    ShowSecrets();
    ExpectPasswordsFound(secrets);

    ASSERT_EQ(program.Command({"lock"}), "ok lock");
    ExpectNoneFound(secrets);
}

TEST_F(LockMemoryTest, ScreenSaverLeavesNoSecretOfTheVaultInMemory)
{
    ASSERT_TRUE(bus.Started());
    const Vault vault("Screensaver-Test master #7305", 300, home.Path() + "/vault.xml");
    const std::vector<ProcessMemoryScan::Needle> secrets = SecretsOf(vault, true);
    Open(vault);
    ShowSecrets();
    ASSERT_EQ(program.Command({"sessionready"}), "ok sessionready");
    ExpectPasswordsFound(secrets);

    ASSERT_EQ(std::system("dbus-send --session --type=signal /org/freedesktop/ScreenSaver "
                          "org.freedesktop.ScreenSaver.ActiveChanged boolean:true"),
        0);
    ASSERT_EQ(program.Command({"waitlocked"}), "ok waitlocked");
    ExpectNoneFound(secrets);
}

// The worker threads sent the login hash and received the vault; the lock
// comes while the export window's file chooser is on the screen.
TEST_F(LockMemoryTest, ServiceOpenAndFileChooserLeaveNoSecretInMemory)
{
    const Vault vault("Service-Test master #5907", 300, home.Path() + "/served.xml");
    const std::vector<ProcessMemoryScan::Needle> secrets = ServiceSecretsOf(vault, true);
    Serve(vault);
    ASSERT_EQ(program.Command({"openservice", Email, vault.password}), "ok openservice");
    ShowSecrets();
    ASSERT_EQ(program.Command({"chooser"}), "ok chooser");
    ExpectPasswordsFound(secrets);

    ASSERT_EQ(program.Command({"lock"}), "ok lock");
    ExpectNoneFound(secrets);
}

// The first open is still waiting for the service when the lock comes (the
// command here; the screen saver and sleep ask for the same lock): the open
// is cancelled, and its answer, when it comes, is dropped.
TEST_F(LockMemoryTest, LockDuringAServiceOpenLeavesNoSecretInMemory)
{
    const auto answerDelay = std::chrono::seconds(3);
    const Vault vault("Early-lock master #3318", 50, home.Path() + "/served.xml");
    Serve(vault, answerDelay);
    ASSERT_EQ(program.Command({"startopen", Email, vault.password}), "ok startopen");

    ASSERT_EQ(program.Command({"lock"}), "ok lock");
    std::this_thread::sleep_for(answerDelay + std::chrono::milliseconds(1500));
    ASSERT_EQ(service->Requests().size(), 1u);
    ASSERT_EQ(program.Command({"waitlocked"}), "ok waitlocked") << "the late answer opened the vault";
    ExpectNoneFound(ServiceSecretsOf(vault, false));
}

// The note lines come from one small set in every generated vault, so only
// the first vault's passwords, master password and key tell them apart.
TEST_F(LockMemoryTest, OpeningAnotherVaultLeavesNothingOfTheFirst)
{
    const Vault first("First-vault master #1139", 200, home.Path() + "/first.xml");
    const Vault second("Second-vault master #2671", 200, home.Path() + "/second.xml");
    const std::vector<ProcessMemoryScan::Needle> secrets = SecretsOf(first, false);
    Open(first);
    ShowSecrets();
    ExpectPasswordsFound(secrets);

    Open(second);
    ExpectNoneFound(secrets);
}

}  // namespace
