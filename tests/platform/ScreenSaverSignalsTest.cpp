/*
 * Tests ScreenSaverSignals, which calls its lock callback on screen saver and logind signals,
 * against a private session bus that SetUp also makes the system bus. Signals are sent by
 * dbus-send, a separate process, or by FakeLogind, which owns the logind name on a connection of
 * its own and answers session lookups with one fixed path. Each test waits for the listener's
 * subscription count before sending, then turns the default main context with TurnUntil to see
 * whether the callback ran.
 */
#include "platform/ScreenSaverSignals.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

// Turns the main context the listener lives on until done() or the time is up.
bool TurnUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // Checking done() before the deadline lets a condition already met pass at once; the inner
    // loop dispatches everything pending without blocking, and the sleep keeps the wait from
    // spinning.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        while (g_main_context_iteration(nullptr, FALSE)) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Plays logind on the bus, on a connection of its own as the real one is:
// answers GetSessionByPID with one session's path and sends its signals.
class FakeLogind {
public:
    static constexpr const char* SessionPath = "/org/freedesktop/login1/session/_31";

    // The address comes from DBUS_SYSTEM_BUS_ADDRESS, which SetUp has pointed at the session bus.
    // If connecting fails the members stay empty and named is never set, so the test's wait for
    // the name fails instead of crashing.
    FakeLogind()
    {
        m_connection = g_dbus_connection_new_for_address_sync(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!m_connection)
            return;
        m_node = g_dbus_node_info_new_for_xml(Introspection, nullptr);
        static const GDBusInterfaceVTable vtable = {&OnCall, nullptr, nullptr, {}};
        // The object offers the one Manager interface parsed from Introspection, at the Manager's
        // object path.
        m_object = g_dbus_connection_register_object(
            m_connection, "/org/freedesktop/login1", m_node->interfaces[0], &vtable, this, nullptr, nullptr);
        m_name = g_bus_own_name_on_connection(m_connection, "org.freedesktop.login1", G_BUS_NAME_OWNER_FLAGS_NONE,
            &OnNameAcquired, nullptr, this, nullptr);
    }
    ~FakeLogind()
    {
        if (!m_connection)
            return;
        g_bus_unown_name(m_name);
        g_dbus_connection_unregister_object(m_connection, m_object);
        g_dbus_node_info_unref(m_node);
        g_object_unref(m_connection);
    }

    // A null destination broadcasts the signal; flushing puts it on the bus before the caller
    // starts waiting.
    void Emit(const char* path, const char* interface, const char* member, GVariant* parameters = nullptr)
    {
        g_dbus_connection_emit_signal(m_connection, nullptr, path, interface, member, parameters, nullptr);
        g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
    }

    // Set by OnNameAcquired once the bus grants the logind name; the test waits on it before
    // creating the listener.
    bool named = false;

private:
    static constexpr const char* Introspection =
        "<node><interface name='org.freedesktop.login1.Manager'><method name='GetSessionByPID'>"
        "<arg type='u' direction='in'/><arg type='o' direction='out'/></method></interface></node>";

    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
        GDBusMethodInvocation* invocation, gpointer)
    {
        // Every call gets SessionPath, whatever process id it asks about.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", SessionPath));
    }
    static void OnNameAcquired(GDBusConnection*, const gchar*, gpointer self)
    {
        static_cast<FakeLogind*>(self)->named = true;
    }

    GDBusConnection* m_connection = nullptr;
    GDBusNodeInfo* m_node = nullptr;
    guint m_object = 0;
    guint m_name = 0;
};

// The private session bus of the test command (dbus-run-session) stands in
// for the system bus as well, so logind's signals can be sent on it too.
class ScreenSaverSignalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!session)
            GTEST_SKIP() << "no session bus (the test command runs it under dbus-run-session)";
        // The last argument overwrites any system bus address already set, so system bus
        // connections made through GIO go to the session bus.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
    }
};

TEST_F(ScreenSaverSignalsTest, ScreenSaverOnCallsForALockWhoeverSendsIt)
{
    int locks = 0;
    ScreenSaverSignals signals([&locks] { ++locks; });
    // Both screen savers and PrepareForSleep; there is no logind to name
    // this session.
    ASSERT_TRUE(TurnUntil([&] { return signals.Subscriptions() >= 3; }, std::chrono::seconds(10)));

    // The last case sends the freedesktop signal on the GNOME path, which must not lock.
    const struct {
        const char* path;
        const char* signal;
        const char* value;
        bool locks;
    } cases[] = {
        {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged", "true", true},
        {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged", "false", false},
        {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver.ActiveChanged", "true", true},
        {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver.ActiveChanged", "false", false},
        // Anyone on the system bus may send this; only logind is heard.
        {"/org/freedesktop/login1", "org.freedesktop.login1.Manager.PrepareForSleep", "true", false},
        {"/org/gnome/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged", "true", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.signal) + " " + c.value + " on " + c.path);
        const int before = locks;
        // dbus-send runs as its own process, so the signal comes from a sender that owns no
        // well-known name.
        const std::string send =
            std::string("dbus-send --session --type=signal ") + c.path + " " + c.signal + " boolean:" + c.value;
        ASSERT_EQ(std::system(send.c_str()), 0);
        // A lock is waited for up to five seconds, its absence only for 300 ms, which keeps the
        // passing no-lock cases quick.
        const bool called = TurnUntil([&] { return locks > before; }, std::chrono::milliseconds(c.locks ? 5000 : 300));
        EXPECT_EQ(called, c.locks);
        EXPECT_EQ(locks, before + (c.locks ? 1 : 0));
    }
}

// Logind locking this session or going to sleep locks; the same signals from
// any other process on the system bus, or for another session, do not.
TEST_F(ScreenSaverSignalsTest, OnlyLogindLocksThroughTheSystemBus)
{
    FakeLogind logind;
    ASSERT_TRUE(TurnUntil([&] { return logind.named; }, std::chrono::seconds(10)));
    int locks = 0;
    ScreenSaverSignals signals([&locks] { ++locks; });
    // With a logind present the count must reach one more than in the first test.
    ASSERT_TRUE(TurnUntil([&] { return signals.Subscriptions() >= 4; }, std::chrono::seconds(10)));

    const auto expectLocks = [&](bool wanted, const std::function<void()>& send) {
        const int before = locks;
        send();
        EXPECT_EQ(TurnUntil([&] { return locks > before; }, std::chrono::milliseconds(wanted ? 5000 : 300)), wanted);
    };
    // Follows the same path pattern as SessionPath but names another session, which the lookup
    // never returns.
    const std::string otherSession = "/org/freedesktop/login1/session/_32";
    const std::string stranger = "dbus-send --session --type=signal ";
    {
        SCOPED_TRACE("another session's lock, from logind");
        expectLocks(false, [&] { logind.Emit(otherSession.c_str(), "org.freedesktop.login1.Session", "Lock"); });
    }
    {
        SCOPED_TRACE("this session's lock, from a stranger");
        // A failing ASSERT here returns only from the lambda, so the wait for a lock still
        // follows.
        expectLocks(false, [&] {
            ASSERT_EQ(
                std::system((stranger + FakeLogind::SessionPath + " org.freedesktop.login1.Session.Lock").c_str()), 0);
        });
    }
    {
        SCOPED_TRACE("sleep, from a stranger");
        expectLocks(false, [&] {
            ASSERT_EQ(std::system((stranger +
                          "/org/freedesktop/login1 org.freedesktop.login1.Manager.PrepareForSleep boolean:true")
                                      .c_str()),
                0);
        });
    }
    {
        SCOPED_TRACE("this session's lock, from logind");
        expectLocks(true, [&] { logind.Emit(FakeLogind::SessionPath, "org.freedesktop.login1.Session", "Lock"); });
    }
    {
        SCOPED_TRACE("sleep, from logind");
        expectLocks(true, [&] {
            logind.Emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                g_variant_new("(b)", TRUE));
        });
    }
    {
        SCOPED_TRACE("waking up, from logind");
        // PrepareForSleep with false marks waking up, which must not lock.
        expectLocks(false, [&] {
            logind.Emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                g_variant_new("(b)", FALSE));
        });
    }
}

// Once the listener is gone, signals call nothing.
TEST_F(ScreenSaverSignalsTest, NothingIsCalledAfterTheListenerIsGone)
{
    int locks = 0;
    {
        ScreenSaverSignals signals([&locks] { ++locks; });
        ASSERT_TRUE(TurnUntil([&] { return signals.Subscriptions() >= 2; }, std::chrono::seconds(10)));
    }
    ASSERT_EQ(std::system("dbus-send --session --type=signal /org/freedesktop/ScreenSaver "
                          "org.freedesktop.ScreenSaver.ActiveChanged boolean:true"),
        0);
    // Turns the context for the full 300 ms, giving a late dispatch the chance to reach a callback
    // that should be gone.
    TurnUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(locks, 0);
}

}  // namespace
