#include "tests/support/KeyringPrompter.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>

namespace {

const char* const kPrompterName = "org.gnome.keyring.SystemPrompter";
const char* const kPrompterPath = "/org/gnome/keyring/Prompter";
const char* const kCallbackInterface = "org.gnome.keyring.internal.Prompter.Callback";
const char* const kInterfaceXml = "<node><interface name='org.gnome.keyring.internal.Prompter'>"
                                  "<method name='BeginPrompting'><arg type='o' direction='in'/></method>"
                                  "<method name='PerformPrompt'><arg type='o' direction='in'/>"
                                  "<arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
                                  "<arg type='s' direction='in'/></method>"
                                  "<method name='StopPrompting'><arg type='o' direction='in'/></method>"
                                  "</interface></node>";
// The prompter's replies: "" while it gets ready, "no" for a dismissed prompt.
const char* const kReplyReady = "";
const char* const kReplyDismissed = "no";

std::condition_variable g_readyChanged;

std::string StringProperty(GVariant* properties, const char* name)
{
    const gchar* value = nullptr;
    return g_variant_lookup(properties, name, "&s", &value) ? value : "";
}

void CallBack(
    GDBusConnection* connection, const char* sender, const char* callback, const char* method, GVariant* parameters)
{
    g_dbus_connection_call(connection, sender, callback, kCallbackInterface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void PromptReady(GDBusConnection* connection, const char* sender, const char* callback, const char* reply)
{
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    CallBack(connection, sender, callback, "PromptReady", g_variant_new("(sa{sv}s)", reply, &properties, ""));
}

}  // namespace

KeyringPrompter::KeyringPrompter(const std::string& address)
{
    m_thread = std::thread([this, address] { Run(address); });
    std::unique_lock<std::mutex> lock(m_mutex);
    g_readyChanged.wait(lock, [this] { return m_ready; });
}

KeyringPrompter::~KeyringPrompter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_loop)
            g_main_loop_quit(m_loop);
    }
    m_thread.join();
}

std::vector<KeyringPrompter::Prompt> KeyringPrompter::Prompts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_prompts;
}

// The connection and its calls live on this thread's own main context.
void KeyringPrompter::Run(const std::string& address)
{
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address.c_str(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
    const GDBusInterfaceVTable table = {OnCall, nullptr, nullptr, {}};
    guint object = 0;
    guint32 owned = 0;
    if (connection) {
        object = g_dbus_connection_register_object(
            connection, kPrompterPath, node->interfaces[0], &table, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kPrompterName, 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply) {
            g_variant_get(reply, "(u)", &owned);
            g_variant_unref(reply);
        }
    }
    if (error) {
        ADD_FAILURE() << "the prompter did not start: " << error->message;
        g_error_free(error);
    }
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = owned == 1;
        m_loop = loop;
        m_ready = true;
    }
    g_readyChanged.notify_all();
    if (m_started)
        g_main_loop_run(loop);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loop = nullptr;
    }
    g_main_loop_unref(loop);
    if (connection) {
        g_dbus_connection_unregister_object(connection, object);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    g_dbus_node_info_unref(node);
    while (g_main_context_iteration(context, FALSE)) {}
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void KeyringPrompter::OnCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
    const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
{
    // The keyring takes a callback only once the call it answers returned.
    GVariant* kept = g_variant_ref(parameters);
    const std::string from = sender;
    const std::string name = method;
    g_dbus_method_invocation_return_value(invocation, nullptr);
    static_cast<KeyringPrompter*>(self)->Answer(connection, from.c_str(), name.c_str(), kept);
    g_variant_unref(kept);
}

// The protocol: BeginPrompting, answered by a ready callback; PerformPrompt
// with what to show, answered by the user's reply; StopPrompting, answered by
// PromptDone.
void KeyringPrompter::Answer(GDBusConnection* connection, const char* sender, const char* method, GVariant* parameters)
{
    const gchar* callback = nullptr;
    g_variant_get_child(parameters, 0, "&o", &callback);
    if (std::strcmp(method, "BeginPrompting") == 0) {
        PromptReady(connection, sender, callback, kReplyReady);
        return;
    }
    if (std::strcmp(method, "StopPrompting") == 0) {
        CallBack(connection, sender, callback, "PromptDone", nullptr);
        return;
    }
    const gchar* type = nullptr;
    GVariant* properties = nullptr;
    g_variant_get_child(parameters, 1, "&s", &type);
    g_variant_get_child(parameters, 2, "@a{sv}", &properties);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_prompts.push_back({type, StringProperty(properties, "message"), StringProperty(properties, "description")});
    }
    g_variant_unref(properties);
    PromptReady(connection, sender, callback, kReplyDismissed);
}
