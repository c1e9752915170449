#include "platform/ScreenSaverSignals.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

struct ScreenSaverSignals::Listener {
    std::function<void()> onLock;
    GCancellable* cancellable = g_cancellable_new();
    GDBusConnection* session = nullptr;
    GDBusConnection* system = nullptr;
    // (connection, subscription id)
    std::vector<std::pair<GDBusConnection*, guint>> subscriptions;
};

namespace {

using Listener = ScreenSaverSignals::Listener;

const char* const LogindName = "org.freedesktop.login1";
const char* const LogindPath = "/org/freedesktop/login1";

// A signal whose only argument is the boolean true.
void OnTrueSignal(
    GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data)
{
    gboolean on = FALSE;
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        g_variant_get(parameters, "(b)", &on);
    if (on)
        static_cast<Listener*>(data)->onLock();
}

void OnPlainSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data)
{
    static_cast<Listener*>(data)->onLock();
}

// The session bus is the user's own: any sender there may ask for a lock.
// On the system bus every local user can send signals, so only logind's
// count there (GDBus checks the sender against the name's current owner).
const char* const AnySender = nullptr;

void Subscribe(Listener& listener, GDBusConnection* connection, const char* sender, const char* interface,
    const char* member, const char* path, GDBusSignalCallback callback)
{
    const guint id = g_dbus_connection_signal_subscribe(
        connection, sender, interface, member, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, callback, &listener, nullptr);
    listener.subscriptions.emplace_back(connection, id);
}

// Without an address and without the per-user socket GLib would try to start
// a bus itself.
bool SessionBusExpected()
{
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

void OnSessionBus(GObject*, GAsyncResult* result, gpointer data)
{
    GDBusConnection* connection = g_bus_get_finish(result, nullptr);
    if (!connection)
        return;
    auto& listener = *static_cast<Listener*>(data);
    listener.session = connection;
    Subscribe(listener, connection, AnySender, "org.freedesktop.ScreenSaver", "ActiveChanged",
        "/org/freedesktop/ScreenSaver", OnTrueSignal);
    Subscribe(listener, connection, AnySender, "org.gnome.ScreenSaver", "ActiveChanged", "/org/gnome/ScreenSaver",
        OnTrueSignal);
}

void OnOwnSession(GObject* source, GAsyncResult* result, gpointer data)
{
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (!reply)
        return;
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    auto& listener = *static_cast<Listener*>(data);
    Subscribe(listener, listener.system, LogindName, "org.freedesktop.login1.Session", "Lock", path, OnPlainSignal);
    g_variant_unref(reply);
}

void OnSystemBus(GObject*, GAsyncResult* result, gpointer data)
{
    GDBusConnection* connection = g_bus_get_finish(result, nullptr);
    if (!connection)
        return;
    auto& listener = *static_cast<Listener*>(data);
    listener.system = connection;
    Subscribe(listener, connection, LogindName, "org.freedesktop.login1.Manager", "PrepareForSleep", LogindPath,
        OnTrueSignal);
    g_dbus_connection_call(connection, LogindName, LogindPath, "org.freedesktop.login1.Manager", "GetSessionByPID",
        g_variant_new("(u)", static_cast<guint32>(getpid())), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        -1, listener.cancellable, OnOwnSession, &listener);
}

}  // namespace

ScreenSaverSignals::ScreenSaverSignals(std::function<void()> onLock) : m_listener(std::make_unique<Listener>())
{
    m_listener->onLock = std::move(onLock);
    if (SessionBusExpected())
        g_bus_get(G_BUS_TYPE_SESSION, m_listener->cancellable, OnSessionBus, m_listener.get());
    g_bus_get(G_BUS_TYPE_SYSTEM, m_listener->cancellable, OnSystemBus, m_listener.get());
}

// A cancelled call still completes, with an error, on a later turn of the
// main loop: the listener must outlive it, so the callbacks above never
// touch it after an error; here nothing is left that could call back.
ScreenSaverSignals::~ScreenSaverSignals()
{
    g_cancellable_cancel(m_listener->cancellable);
    for (const auto& [connection, id] : m_listener->subscriptions)
        g_dbus_connection_signal_unsubscribe(connection, id);
    for (GDBusConnection* connection : {m_listener->session, m_listener->system}) {
        if (connection)
            g_object_unref(connection);
    }
    g_object_unref(m_listener->cancellable);
}

int ScreenSaverSignals::Subscriptions() const
{
    return static_cast<int>(m_listener->subscriptions.size());
}
