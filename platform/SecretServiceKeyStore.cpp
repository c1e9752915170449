#include "platform/SecretServiceKeyStore.h"

// The calls by D-Bus path: libsecret's collection objects would keep the
// service object, and with it the bus connection, for the life of the process.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

const char* const SecretServiceKeyStore::Application = "org.fobbet.Fobbet";
const char* const SecretServiceKeyStore::Purpose = "data-protection-key";
const char* const SecretServiceKeyStore::Label = "Fobbet data protection key";

namespace {

const std::chrono::milliseconds kAnswerTime(3000);
const std::chrono::milliseconds kPromptTimeOnDisplay(30000);
const char* const kHexDigits = "0123456789abcdef";
const char* const kServicePath = "/org/freedesktop/secrets";
// The label the service's own tools give the keyring they make as the default.
const char* const kDefaultCollectionLabel = "Default keyring";

// The services (bus and owner) this process has shown a prompt for.
std::mutex g_promptedMutex;
std::set<std::string> g_prompted;

// True the first time for a service: a prompt the user turned down is not
// shown again while the program runs.
bool FirstPromptFor(const std::string& service)
{
    std::lock_guard<std::mutex> lock(g_promptedMutex);
    return g_prompted.insert(service).second;
}

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Cancels a cancellable when its time is up, unless it is dropped first.
class CancelTimer {
public:
    CancelTimer(GCancellable* cancellable, std::chrono::milliseconds after) : m_cancellable(cancellable)
    {
        m_thread = std::thread([this, after] { WaitThenCancel(after); });
    }
    ~CancelTimer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dropped = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    CancelTimer(const CancelTimer&) = delete;
    CancelTimer& operator=(const CancelTimer&) = delete;

private:
    void WaitThenCancel(std::chrono::milliseconds after)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_wake.wait_for(lock, after, [this] { return m_dropped; }))
            g_cancellable_cancel(m_cancellable);
    }

    GCancellable* m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_dropped = false;
    std::thread m_thread;
};

bool HasText(const char* value)
{
    return value && value[0] != '\0';
}

// The address GLib would use without starting a bus: the variable, or the
// bus socket of the user's runtime folder.
bool SessionBusKnown()
{
    if (HasText(std::getenv("DBUS_SESSION_BUS_ADDRESS")))
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return false;
    struct stat info {};
    return stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

GHashTable* ItemAttributes()
{
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(
        attributes, const_cast<char*>("application"), const_cast<char*>(SecretServiceKeyStore::Application));
    g_hash_table_insert(attributes, const_cast<char*>("purpose"), const_cast<char*>(SecretServiceKeyStore::Purpose));
    return attributes;
}

int HexValue(char digit)
{
    const char* at = digit ? std::strchr(kHexDigits, digit) : nullptr;
    return at ? static_cast<int>(at - kHexDigits) : -1;
}

bool DecodeHex(const char* text, size_t length, ProtectionKey& key)
{
    if (!text || length != 2 * ProtectionKey::Size)
        return false;
    for (size_t i = 0; i < ProtectionKey::Size; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            key.Wipe();
            return false;
        }
        key.Data()[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

SecretValue* HexValueOf(const ProtectionKey& key)
{
    char text[2 * ProtectionKey::Size];
    for (size_t i = 0; i < ProtectionKey::Size; ++i) {
        text[2 * i] = kHexDigits[key.Data()[i] >> 4];
        text[2 * i + 1] = kHexDigits[key.Data()[i] & 0x0f];
    }
    SecretValue* value = secret_value_new(text, sizeof(text), "text/plain");
    OPENSSL_cleanse(text, sizeof(text));
    return value;
}

bool IsOlder(SecretItem* a, SecretItem* b)
{
    const guint64 createdA = secret_item_get_created(a);
    const guint64 createdB = secret_item_get_created(b);
    if (createdA != createdB)
        return createdA < createdB;
    return std::strcmp(g_dbus_proxy_get_object_path(G_DBUS_PROXY(a)), g_dbus_proxy_get_object_path(G_DBUS_PROXY(b))) <
        0;
}

// The secret of an unlocked item, loaded by the search.
SecretServiceKeyStore::Status ReadValue(SecretItem* item, ProtectionKey& key)
{
    SecretValue* value = secret_item_get_secret(item);
    if (!value)
        return SecretServiceKeyStore::Status::Refused;
    gsize length = 0;
    const gchar* text = secret_value_get(value, &length);
    const bool decoded = DecodeHex(text, length, key);
    secret_value_unref(value);
    return decoded ? SecretServiceKeyStore::Status::Found : SecretServiceKeyStore::Status::Broken;
}

// How a prompt of the service ended, and the object path it gave, if any.
struct PromptOutcome {
    bool completed = false;
    bool dismissed = true;
    std::string path;

    bool Agreed() const { return completed && !dismissed; }
};

void OnPromptCompleted(
    GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data)
{
    auto* outcome = static_cast<PromptOutcome*>(data);
    gboolean dismissed = TRUE;
    GVariant* result = nullptr;
    g_variant_get(parameters, "(bv)", &dismissed, &result);
    if (g_variant_is_of_type(result, G_VARIANT_TYPE_OBJECT_PATH))
        outcome->path = g_variant_get_string(result, nullptr);
    g_variant_unref(result);
    outcome->completed = true;
    outcome->dismissed = dismissed;
}

// Only wakes the waiting loop when the time is up.
gboolean WakeWhenCancelled(GCancellable*, gpointer)
{
    return G_SOURCE_REMOVE;
}

}  // namespace

struct SecretServiceKeyStore::Connection {
    GObjectPtr<GDBusConnection> bus;
    GObjectPtr<SecretService> service;
    // The D-Bus paths of what Read or Write found locked, for Unlock.
    std::vector<std::string> locked;
    GObjectPtr<GCancellable> cancellable;
    // Declared last: its thread is stopped before the cancellable goes.
    std::unique_ptr<CancelTimer> timer;

    void StartClock(std::chrono::milliseconds allowed)
    {
        timer.reset();
        cancellable.reset(g_cancellable_new());
        timer.reset(new CancelTimer(cancellable.get(), allowed));
    }

    // GLib keeps one session bus connection per process; once that bus has
    // gone, it hands out the closed connection for as long as anyone holds it.
    bool Open(bool& busLost)
    {
        StartClock(kAnswerTime);
        GError* error = nullptr;
        bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable.get(), &error));
        if (!bus) {
            g_clear_error(&error);
            return false;
        }
        busLost = g_dbus_connection_is_closed(bus.get());
        if (busLost)
            return false;
        // The bus going away later must not end the program.
        g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
        service.reset(secret_service_open_sync(
            SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable.get(), &error));
        g_clear_error(&error);
        return service != nullptr;
    }

    // The path of the collection the "default" alias names; empty without one.
    std::string DefaultCollection()
    {
        GError* error = nullptr;
        gchar* path = secret_service_read_alias_dbus_path_sync(service.get(), "default", cancellable.get(), &error);
        g_clear_error(&error);
        const std::string collection = path && std::strcmp(path, "/") != 0 ? path : "";
        g_free(path);
        return collection;
    }

    // True only when the service says the collection is unlocked.
    bool IsUnlocked(const std::string& collection)
    {
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus.get(), ServiceName(), collection.c_str(), "org.freedesktop.DBus.Properties",
                "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
                G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(), &error);
        g_clear_error(&error);
        if (!reply)
            return false;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        const bool unlocked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
        return unlocked;
    }

    // The service's Unlock, and its prompt when it needs one. Called here
    // rather than through libsecret, whose prompt object is made and left on
    // a main context of its own that never runs again.
    bool UnlockPaths(const std::vector<std::string>& paths)
    {
        std::vector<const gchar*> list;
        for (const std::string& path : paths)
            list.push_back(path.c_str());
        list.push_back(nullptr);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(bus.get(), ServiceName(), kServicePath,
            "org.freedesktop.Secret.Service", "Unlock", g_variant_new("(^ao)", list.data()), G_VARIANT_TYPE("(aoo)"),
            G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(), &error);
        g_clear_error(&error);
        if (!reply)
            return false;
        GVariant* unlocked = nullptr;
        const gchar* prompt = nullptr;
        g_variant_get(reply, "(@ao&o)", &unlocked, &prompt);
        const bool done =
            std::strcmp(prompt, "/") == 0 ? g_variant_n_children(unlocked) > 0 : RunPrompt(prompt).Agreed();
        g_variant_unref(unlocked);
        g_variant_unref(reply);
        return done;
    }

    // Shows the prompt and waits for it to complete, at most until the clock
    // runs out; then it is dismissed. A prompt that cannot be shown completes
    // as dismissed, or runs out.
    PromptOutcome RunPrompt(const char* prompt)
    {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        PromptOutcome outcome;
        const guint subscription =
            g_dbus_connection_signal_subscribe(bus.get(), ServiceName(), "org.freedesktop.Secret.Prompt", "Completed",
                prompt, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnPromptCompleted, &outcome, nullptr);
        GSource* timeUp = g_cancellable_source_new(cancellable.get());
        g_source_set_callback(timeUp, G_SOURCE_FUNC(WakeWhenCancelled), nullptr, nullptr);
        g_source_attach(timeUp, context);

        GError* error = nullptr;
        GVariant* shown = g_dbus_connection_call_sync(bus.get(), ServiceName(), prompt, "org.freedesktop.Secret.Prompt",
            "Prompt", g_variant_new("(s)", ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(), &error);
        g_clear_error(&error);
        if (shown) {
            g_variant_unref(shown);
            while (!outcome.completed && !g_cancellable_is_cancelled(cancellable.get()))
                g_main_context_iteration(context, TRUE);
        }
        if (!outcome.completed)
            g_dbus_connection_call(bus.get(), ServiceName(), prompt, "org.freedesktop.Secret.Prompt", "Dismiss",
                nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);

        g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
        g_source_destroy(timeUp);
        g_source_unref(timeUp);
        while (g_main_context_iteration(context, FALSE)) {}
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        return outcome;
    }

    // A new collection under the "default" alias, as the service's own tools
    // make one: the service asks the user (a password for it) in its prompt.
    // Empty when it was not made: turned down, no prompt could be shown, or
    // refused.
    std::string CreateDefaultCollection()
    {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
            g_variant_new_string(kDefaultCollectionLabel));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(bus.get(), ServiceName(), kServicePath,
            "org.freedesktop.Secret.Service", "CreateCollection", g_variant_new("(a{sv}s)", &properties, "default"),
            G_VARIANT_TYPE("(oo)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(), &error);
        g_clear_error(&error);
        if (!reply)
            return std::string();
        const gchar* made = nullptr;
        const gchar* prompt = nullptr;
        g_variant_get(reply, "(&o&o)", &made, &prompt);
        std::string collection = std::strcmp(made, "/") != 0 ? made : "";
        if (collection.empty() && std::strcmp(prompt, "/") != 0) {
            const PromptOutcome outcome = RunPrompt(prompt);
            if (outcome.Agreed() && outcome.path != "/")
                collection = outcome.path;
        }
        g_variant_unref(reply);
        return collection;
    }

    // This process's name for the service: the bus it is on and its owner there.
    std::string ServiceIdentity() const
    {
        gchar* owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service.get()));
        const std::string identity = std::string(g_dbus_connection_get_guid(bus.get())) + " " + (owner ? owner : "");
        g_free(owner);
        return identity;
    }

    const gchar* ServiceName() const { return g_dbus_proxy_get_name(G_DBUS_PROXY(service.get())); }
};

std::chrono::milliseconds SecretServiceKeyStore::AnswerTime()
{
    return kAnswerTime;
}

std::chrono::milliseconds SecretServiceKeyStore::PromptTime()
{
    const bool display = HasText(std::getenv("DISPLAY")) || HasText(std::getenv("WAYLAND_DISPLAY"));
    return display ? kPromptTimeOnDisplay : kAnswerTime;
}

SecretServiceKeyStore::SecretServiceKeyStore()
{
    if (!SessionBusKnown())
        return;
    std::unique_ptr<Connection> connection(new Connection);
    if (connection->Open(m_busLost))
        m_connection = std::move(connection);
}

SecretServiceKeyStore::~SecretServiceKeyStore() = default;

bool SecretServiceKeyStore::Connected() const
{
    return m_connection != nullptr;
}

SecretServiceKeyStore::Status SecretServiceKeyStore::Read(ProtectionKey& key)
{
    if (!m_connection)
        return Status::Refused;
    GError* error = nullptr;
    GHashTable* attributes = ItemAttributes();
    GList* found = secret_service_search_sync(m_connection->service.get(), nullptr, attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), m_connection->cancellable.get(),
        &error);
    g_hash_table_unref(attributes);
    std::vector<GObjectPtr<SecretItem>> items;
    for (GList* entry = found; entry; entry = entry->next)
        items.emplace_back(SECRET_ITEM(entry->data));
    g_list_free(found);
    if (error) {
        g_error_free(error);
        return Status::Refused;
    }
    if (items.empty())
        return Status::Missing;
    SecretItem* oldest = std::min_element(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return IsOlder(a.get(), b.get());
    })->get();
    if (secret_item_get_locked(oldest)) {
        m_connection->locked.push_back(g_dbus_proxy_get_object_path(G_DBUS_PROXY(oldest)));
        return Status::Locked;
    }
    return ReadValue(oldest, key);
}

SecretServiceKeyStore::Status SecretServiceKeyStore::Write(const ProtectionKey& key)
{
    if (!m_connection)
        return Status::Refused;
    std::string collection = m_connection->DefaultCollection();
    if (collection.empty())
        collection = CreateDefaultCollection();
    if (collection.empty())
        return Status::Refused;
    if (!m_connection->IsUnlocked(collection)) {
        m_connection->locked.push_back(collection);
        return Status::Locked;
    }
    GHashTable* properties = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, GDestroyNotify(g_variant_unref));
    g_hash_table_insert(properties, const_cast<char*>("org.freedesktop.Secret.Item.Label"),
        g_variant_ref_sink(g_variant_new_string(Label)));
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "application", Application);
    g_variant_builder_add(&attributes, "{ss}", "purpose", Purpose);
    g_hash_table_insert(properties, const_cast<char*>("org.freedesktop.Secret.Item.Attributes"),
        g_variant_ref_sink(g_variant_builder_end(&attributes)));
    SecretValue* value = HexValueOf(key);
    GError* error = nullptr;
    gchar* item = secret_service_create_item_dbus_path_sync(m_connection->service.get(), collection.c_str(), properties,
        value, SECRET_ITEM_CREATE_NONE, m_connection->cancellable.get(), &error);
    secret_value_unref(value);
    g_hash_table_unref(properties);
    g_clear_error(&error);
    const bool created = item != nullptr;
    g_free(item);
    return created ? Status::Stored : Status::Refused;
}

std::string SecretServiceKeyStore::CreateDefaultCollection()
{
    if (!FirstPromptFor(m_connection->ServiceIdentity()))
        return std::string();
    m_connection->StartClock(PromptTime());
    const std::string collection = m_connection->CreateDefaultCollection();
    m_connection->StartClock(kAnswerTime);
    return collection;
}

// Whether it worked shows when the caller reads or writes again.
bool SecretServiceKeyStore::Unlock()
{
    if (!m_connection || m_connection->locked.empty() || !FirstPromptFor(m_connection->ServiceIdentity()))
        return false;
    m_connection->StartClock(PromptTime());
    const bool unlocked = m_connection->UnlockPaths(m_connection->locked);
    m_connection->locked.clear();
    m_connection->StartClock(kAnswerTime);
    return unlocked;
}
