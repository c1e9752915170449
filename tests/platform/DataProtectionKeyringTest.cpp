#include "platform/DataProtection.h"
#include "platform/SecretServiceKeyStore.h"

#include "platform/XdgPaths.h"
#include "tests/support/KeyringPrompter.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The data protection key with a real Secret Service: gnome-keyring-daemon on
// a private session bus of each test's own (KeyringSession).

namespace {

const char* const kApplication = "org.fobbet.Fobbet";
using KeyProblem = DataProtection::KeyProblem;

std::string KeyPath()
{
    return XdgPaths::ConfigFolder().utf8_string() + "protection.key";
}

bool KeyFileExists()
{
    return access(KeyPath().c_str(), F_OK) == 0;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0x0f]);
    }
    return hex;
}

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Owns org.freedesktop.secrets on the bus and never answers a call: a
// service that hangs.
class SilentOwner {
public:
    explicit SilentOwner(const std::string& address)
    {
        GError* error = nullptr;
        m_connection = g_dbus_connection_new_for_address_sync(address.c_str(),
            static_cast<GDBusConnectionFlags>(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!m_connection) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        g_dbus_connection_add_filter(m_connection, DropCalls, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 0u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        guint32 result = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &result);
            g_variant_unref(reply);
        } else {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        EXPECT_EQ(result, 1u) << "not the primary owner";
    }
    ~SilentOwner()
    {
        if (m_connection) {
            g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
            g_object_unref(m_connection);
        }
    }
    SilentOwner(const SilentOwner&) = delete;
    SilentOwner& operator=(const SilentOwner&) = delete;

private:
    static GDBusMessage* DropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer)
    {
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
            return message;
        g_object_unref(message);
        return nullptr;
    }

    GDBusConnection* m_connection = nullptr;
};

class DataProtectionKeyringTest : public TempHomeTest {
protected:
    std::string KeyringFolder(const char* name = "keyring") const { return home.Path() + "/" + name; }

    // The one item of the program's, after a test failure when there is not
    // exactly one.
    KeyringSession::Item OnlyItem(const KeyringSession& keyring) const
    {
        const std::vector<KeyringSession::Item> items = keyring.ItemsOf(kApplication);
        EXPECT_EQ(items.size(), 1u);
        return items.empty() ? KeyringSession::Item() : items.front();
    }

    static std::string Protected(const std::string& text)
    {
        std::string blob;
        EXPECT_TRUE(DataProtection::Protect(text, blob));
        return blob;
    }

    static std::string Unprotected(const std::string& blob)
    {
        std::string out;
        KeyProblem problem = KeyProblem::NoKey;
        EXPECT_TRUE(DataProtection::Unprotect(blob, out, problem));
        EXPECT_EQ(problem, KeyProblem::None);
        return out;
    }

    // Protecting and opening fail for want of the key, and make nothing.
    static void ExpectNoKey(const std::string& blob, KeyProblem expected)
    {
        std::string out = "left over";
        KeyProblem problem = KeyProblem::None;
        EXPECT_FALSE(DataProtection::Unprotect(blob, out, problem));
        EXPECT_EQ(problem, expected);
        EXPECT_TRUE(out.empty());
        std::string made = "left over";
        problem = KeyProblem::None;
        EXPECT_FALSE(DataProtection::Protect("new", made, problem));
        EXPECT_EQ(problem, expected);
        EXPECT_TRUE(made.empty());
    }

    static void ExpectNoNewKey() { ExpectNoKey(std::string(), KeyProblem::KeyringLocked); }
    static void ExpectLocked(const std::string& blob) { ExpectNoKey(blob, KeyProblem::KeyringLocked); }
};

}  // namespace

TEST_F(DataProtectionKeyringTest, KeyIsOneKeyringItemAndNoFileIsMade)
{
    KeyringSession keyring(KeyringFolder());
    ASSERT_TRUE(keyring.Started());

    const std::string first = Protected("settings");
    const std::string second = Protected("an .sxml file");
    EXPECT_EQ(Unprotected(first), "settings");
    EXPECT_EQ(Unprotected(second), "an .sxml file");

    const KeyringSession::Item item = OnlyItem(keyring);
    EXPECT_EQ(item.label, "Fobbet data protection key");
    const std::map<std::string, std::string> attributes = {
        {"application", "org.fobbet.Fobbet"}, {"purpose", "data-protection-key"}};
    EXPECT_EQ(item.attributes, attributes);
    ASSERT_EQ(item.secret.size(), 64u);
    EXPECT_EQ(item.secret.find_first_not_of("0123456789abcdef"), std::string::npos) << item.secret;
    EXPECT_FALSE(KeyFileExists());

    // The item's key is the key: as a key file where no keyring answers, it
    // opens what was protected, as it would on another machine.
    TempHome otherMachine;
    WritePrivateBytes(KeyPath(), FromHex(item.secret));
    EXPECT_EQ(Unprotected(first), "settings");
}

TEST_F(DataProtectionKeyringTest, KeyFileMovesIntoTheKeyringAndOldBlobsStillOpen)
{
    const std::string before = Protected("protected before");
    ASSERT_TRUE(KeyFileExists());
    const std::string fileKey = ReadBytes(KeyPath());

    KeyringSession keyring(KeyringFolder());
    ASSERT_TRUE(keyring.Started());
    EXPECT_EQ(Unprotected(before), "protected before");

    EXPECT_EQ(OnlyItem(keyring).secret, Hex(fileKey));
    EXPECT_FALSE(KeyFileExists());
    EXPECT_EQ(Unprotected(before), "protected before");
    EXPECT_EQ(Unprotected(Protected("after")), "after");
    EXPECT_EQ(keyring.ItemsOf(kApplication).size(), 1u);
}

// A key file is never removed while its key is not in the keyring, and a
// key file that differs from the item is kept and still opens its blobs.
TEST_F(DataProtectionKeyringTest, KeyFileStaysUnlessTheItemHoldsItsKey)
{
    KeyringSession keyring(KeyringFolder());
    ASSERT_TRUE(keyring.Started());
    const std::string underItem = Protected("under the item");
    const std::string itemKey = OnlyItem(keyring).secret;

    std::string otherKey(32, '\x5a');
    WritePrivateBytes(KeyPath(), otherKey);
    std::string underFile;
    {
        KeyringSession refusing(KeyringFolder("refusing"), KeyringSession::Kind::WithoutKeyring);
        ASSERT_TRUE(refusing.Started());
        underFile = Protected("under the file");
        EXPECT_TRUE(keyring.ItemsOf(kApplication).empty());
    }
    EXPECT_TRUE(KeyFileExists());

    EXPECT_EQ(Unprotected(underItem), "under the item");
    EXPECT_EQ(Unprotected(underFile), "under the file");
    EXPECT_EQ(ReadBytes(KeyPath()), otherKey);
    EXPECT_EQ(OnlyItem(keyring).secret, itemKey);
}

// The item is behind a lock the user does not lift: the keyring's own prompt
// is shown once and dismissed, and nothing is made beside the item.
TEST_F(DataProtectionKeyringTest, LockedKeyringWithoutFileMakesNoKeyAndLosesNothing)
{
    KeyringSession keyring(KeyringFolder());
    ASSERT_TRUE(keyring.Started());
    const std::string blob = Protected("kept");
    const std::string itemKey = OnlyItem(keyring).secret;
    ASSERT_TRUE(keyring.Lock());
    KeyringPrompter prompter(keyring.Address());
    ASSERT_TRUE(prompter.Started());

    const auto start = std::chrono::steady_clock::now();
    ExpectLocked(blob);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
        SecretServiceKeyStore::PromptTime() + 2 * SecretServiceKeyStore::AnswerTime() + std::chrono::seconds(5));
    EXPECT_FALSE(KeyFileExists());
    EXPECT_EQ(keyring.ItemsOf(kApplication).size(), 1u);
    const std::vector<KeyringPrompter::Prompt> prompts = prompter.Prompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].type, "password");
    EXPECT_EQ(prompts[0].message, "Authentication required");

    ASSERT_TRUE(keyring.Unlock());
    EXPECT_EQ(Unprotected(blob), "kept");
    EXPECT_EQ(OnlyItem(keyring).secret, itemKey);
}

// The service keeps no key of ours and none is stored: the key is a file, as
// without a service, and moves in once the keyring takes it. The keyring's
// own prompt is shown once, where a prompter is there to show it.
TEST_F(DataProtectionKeyringTest, ServiceThatStoresNothingLeavesTheKeyToTheFile)
{
    struct Case {
        const char* what;
        KeyringSession::Kind kind;
        bool locked;
        bool prompter;
        const char* promptMessage;
    };
    const Case cases[] = {
        {"no default keyring, no prompter to make one", KeyringSession::Kind::WithoutKeyring, false, false, ""},
        {"no default keyring, making one dismissed", KeyringSession::Kind::WithoutKeyring, false, true,
            "Choose password for new keyring"},
        {"default keyring locked, unlocking dismissed", KeyringSession::Kind::Unlocked, true, true,
            "Authentication required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome caseHome;
        KeyringSession keyring(caseHome.Path() + "/keyring", c.kind);
        ASSERT_TRUE(keyring.Started());
        if (c.locked) {
            ASSERT_TRUE(keyring.Lock());
        }
        std::unique_ptr<KeyringPrompter> prompter;
        if (c.prompter)
            prompter.reset(new KeyringPrompter(keyring.Address()));

        const std::string first = Protected("first");
        const std::string second = Protected("second");
        EXPECT_TRUE(KeyFileExists());
        EXPECT_EQ(ModeOf(KeyPath()), 0600u);
        EXPECT_TRUE(keyring.ItemsOf(kApplication).empty());
        EXPECT_EQ(Unprotected(first), "first");
        if (prompter) {
            const std::vector<KeyringPrompter::Prompt> prompts = prompter->Prompts();
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts[0].message, c.promptMessage);
        }
        if (!c.locked)
            continue;
        const std::string fileKey = ReadBytes(KeyPath());
        ASSERT_TRUE(keyring.Unlock());
        EXPECT_EQ(Unprotected(second), "second");
        EXPECT_EQ(OnlyItem(keyring).secret, Hex(fileKey));
        EXPECT_FALSE(KeyFileExists());
    }
}

// The user makes the default keyring, or unlocks it, at the keyring's own
// prompt: the key is its item, and no file is made.
TEST_F(DataProtectionKeyringTest, KeyringMadeOrUnlockedAtThePromptTakesTheKey)
{
    struct Case {
        const char* what;
        KeyringSession::Kind kind;
        const char* password;
        const char* promptMessage;
    };
    const Case cases[] = {
        {"no default keyring, one made", KeyringSession::Kind::WithoutKeyring, "a new keyring password",
            "Choose password for new keyring"},
        {"default keyring locked, unlocked", KeyringSession::Kind::Unlocked, KeyringSession::LoginPassword,
            "Authentication required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TempHome caseHome;
            KeyringSession keyring(caseHome.Path() + "/keyring", c.kind);
            ASSERT_TRUE(keyring.Started());
            if (c.kind == KeyringSession::Kind::Unlocked) {
                ASSERT_TRUE(keyring.Lock());
            }
            KeyringPrompter prompter(keyring.Address(), c.password);
            ASSERT_TRUE(prompter.Started());

            const std::string blob = Protected("in the keyring");
            EXPECT_FALSE(KeyFileExists());
            EXPECT_EQ(OnlyItem(keyring).secret.size(), 64u);
            EXPECT_EQ(Unprotected(blob), "in the keyring");
            const std::vector<KeyringPrompter::Prompt> prompts = prompter.Prompts();
            ASSERT_FALSE(prompts.empty());
            EXPECT_EQ(prompts[0].message, c.promptMessage);
        }
        // The keyring's signals about what it made hold the session bus
        // until they are dispatched, as the program's main loop does: else
        // the next case's bus would be taken for one that went away.
        while (g_main_context_iteration(nullptr, FALSE)) {}
    }
}

// An item that holds no key is reported as a damaged key and left alone; a
// good key file beside it still serves.
TEST_F(DataProtectionKeyringTest, DamagedItemIsReportedAndDoesNotHideAKeyFile)
{
    const std::string damaged[] = {"0123abcd", std::string(62, 'a'), std::string(66, 'a'), std::string(64, 'g')};
    for (const std::string& secret : damaged) {
        SCOPED_TRACE(secret);
        TempHome caseHome;
        KeyringSession keyring(caseHome.Path() + "/keyring");
        ASSERT_TRUE(keyring.Started());
        ASSERT_TRUE(keyring.Store({"Fobbet data protection key", secret,
            {{"application", kApplication}, {"purpose", "data-protection-key"}}}));

        ExpectNoKey(std::string(40, 'x'), KeyProblem::KeyDamaged);
        EXPECT_FALSE(KeyFileExists());

        const std::string fileKey(32, '\x22');
        WritePrivateBytes(KeyPath(), fileKey);
        EXPECT_EQ(Unprotected(Protected("with the file key")), "with the file key");
        EXPECT_EQ(ReadBytes(KeyPath()), fileKey);
        EXPECT_EQ(OnlyItem(keyring).secret, secret);
    }
}

TEST_F(DataProtectionKeyringTest, LockedKeyringUsesTheKeyFileAndTakesItInOnceUnlocked)
{
    const std::string before = Protected("protected before");
    const std::string fileKey = ReadBytes(KeyPath());
    KeyringSession keyring(KeyringFolder());
    ASSERT_TRUE(keyring.Started());
    ASSERT_TRUE(keyring.Lock());

    const std::string whileLocked = Protected("while locked");
    EXPECT_EQ(Unprotected(before), "protected before");
    EXPECT_TRUE(KeyFileExists());
    EXPECT_TRUE(keyring.ItemsOf(kApplication).empty());

    ASSERT_TRUE(keyring.Unlock());
    EXPECT_EQ(Unprotected(whileLocked), "while locked");
    EXPECT_EQ(OnlyItem(keyring).secret, Hex(fileKey));
    EXPECT_FALSE(KeyFileExists());
    EXPECT_EQ(Unprotected(before), "protected before");
}

// A key file that is not a plain file of this user's with mode 0600 is
// refused, one of the wrong size is a damaged key: either is left as it is,
// is never moved into a keyring, and is never waited on.
TEST_F(DataProtectionKeyringTest, UnsafeOrDamagedKeyFileIsReportedAndLeftAlone)
{
    const std::string goodKey(32, '\x33');
    struct Case {
        const char* what;
        KeyProblem problem;
        std::function<void(const std::string& path)> make;
    };
    std::vector<Case> cases = {
        {"a FIFO", KeyProblem::KeyFileRefused, [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
        {"a folder", KeyProblem::KeyFileRefused, [](const std::string& path) { mkdir(path.c_str(), 0700); }},
        {"a link to a private key file", KeyProblem::KeyFileRefused,
            [&goodKey](const std::string& path) {
                WritePrivateBytes(path + ".real", goodKey);
                EXPECT_EQ(symlink((path + ".real").c_str(), path.c_str()), 0);
            }},
        {"readable by others", KeyProblem::KeyFileRefused,
            [&goodKey](const std::string& path) {
                WritePrivateBytes(path, goodKey);
                chmod(path.c_str(), 0644);
            }},
        {"31 bytes", KeyProblem::KeyDamaged, [](const std::string& path) { WritePrivateBytes(path, "short"); }},
        {"33 bytes", KeyProblem::KeyDamaged,
            [&goodKey](const std::string& path) { WritePrivateBytes(path, goodKey + "x"); }},
    };
    if (geteuid() == 0) {
        cases.push_back({"another user's", KeyProblem::KeyFileRefused, [&goodKey](const std::string& path) {
                             WritePrivateBytes(path, goodKey);
                             EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);
                         }});
    }
    for (const bool withKeyring : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (withKeyring ? " beside a keyring" : " without a keyring"));
            TempHome caseHome;
            std::unique_ptr<KeyringSession> keyring;
            if (withKeyring) {
                keyring.reset(new KeyringSession(caseHome.Path() + "/keyring"));
                ASSERT_TRUE(keyring->Started());
            }
            c.make(KeyPath());
            struct stat before {};
            ASSERT_EQ(lstat(KeyPath().c_str(), &before), 0);

            auto checked = std::async(std::launch::async, [&c] { ExpectNoKey(std::string(40, 'x'), c.problem); });
            if (checked.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                ADD_FAILURE() << "waits on the key file";
                while (checked.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
                    close(open(KeyPath().c_str(), O_WRONLY | O_NONBLOCK));
            }
            checked.get();

            struct stat after {};
            ASSERT_EQ(lstat(KeyPath().c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
            if (keyring) {
                EXPECT_TRUE(keyring->ItemsOf(kApplication).empty());
            }
        }
    }
}

// GLib keeps a process's session bus connection while anyone holds it, and
// hands it out closed once that bus is gone: a keyring may still hold the
// key then, so no key file is made beside it.
TEST_F(DataProtectionKeyringTest, LostSessionBusMakesNoNewKey)
{
    GDBusConnection* held = nullptr;
    {
        KeyringSession keyring(KeyringFolder());
        ASSERT_TRUE(keyring.Started());
        Protected("under the item");
        held = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(held, nullptr);
        g_dbus_connection_set_exit_on_close(held, FALSE);
    }
    for (int i = 0; i < 250 && !g_dbus_connection_is_closed(held); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(g_dbus_connection_is_closed(held));

    KeyringSession restarted(KeyringFolder("restarted"));
    ASSERT_TRUE(restarted.Started());
    ExpectNoNewKey();
    EXPECT_FALSE(KeyFileExists());

    // GLib lets go of the closed connection once its "closed" signal was
    // dispatched: the other tests in this process get a bus again.
    g_object_unref(held);
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

// No bus, a bus where nobody owns the name, and an owner that never answers:
// the key file as without a keyring, and nothing waits past the answer time.
TEST_F(DataProtectionKeyringTest, WithoutAnsweringServiceTheKeyIsAFile)
{
    const std::chrono::milliseconds bound = SecretServiceKeyStore::AnswerTime() + std::chrono::seconds(5);
    for (const char* setting : {"no bus", "nobody owns the name", "owner never answers"}) {
        SCOPED_TRACE(setting);
        TempHome caseHome;
        const std::string setting_(setting);
        std::unique_ptr<KeyringSession> bus;
        std::unique_ptr<SilentOwner> silent;
        if (setting_ != "no bus") {
            bus.reset(new KeyringSession(caseHome.Path() + "/bus", KeyringSession::Kind::WithoutService));
            ASSERT_TRUE(bus->Started());
        }
        if (setting_ == "owner never answers")
            silent.reset(new SilentOwner(bus->Address()));

        const auto start = std::chrono::steady_clock::now();
        const std::string blob = Protected("text");
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
        EXPECT_TRUE(KeyFileExists());
        EXPECT_EQ(Unprotected(blob), "text");
    }
}

TEST_F(DataProtectionKeyringTest, ConcurrentFirstUseAgreesOnOneKey)
{
    KeyringSession keyring(KeyringFolder());
    ASSERT_TRUE(keyring.Started());
    const int kThreads = 4;
    std::vector<std::string> blobs(kThreads);
    std::vector<int> ok(kThreads, 0);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (--waiting; waiting > 0;)
                std::this_thread::yield();
            ok[i] = DataProtection::Protect("text " + std::to_string(i), blobs[i]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(ok[i]) << i;
        EXPECT_EQ(Unprotected(blobs[i]), "text " + std::to_string(i));
    }
    EXPECT_FALSE(KeyFileExists());
}
