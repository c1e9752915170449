/*
 * Runs a keyring prompter on a thread of its own. The constructor starts Run, which connects to
 * the given bus, registers the prompter object, asks for the well-known name and then signals
 * readiness, so Started() is settled once construction returns. OnCall acknowledges each incoming
 * call at once and hands it to Answer, which replies through a separate call to the sender's
 * callback object. Prompts are recorded under m_mutex so the test thread can copy them. The
 * destructor quits the main loop under that mutex and joins the thread, which then tears down the
 * connection and its context.
 */
#include "tests/support/KeyringPrompter.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Requested in Run; Started() reports whether the bus granted it.
const char* const kPrompterName = "org.gnome.keyring.SystemPrompter";
const char* const kPrompterPath = "/org/gnome/keyring/Prompter";
const char* const kCallbackInterface = "org.gnome.keyring.internal.Prompter.Callback";
// The first argument of each method is the path of the caller's callback object, which Answer
// reads as child 0; PerformPrompt adds the prompt type, its properties and the exchange text.
const char* const kInterfaceXml = "<node><interface name='org.gnome.keyring.internal.Prompter'>"
                                  "<method name='BeginPrompting'><arg type='o' direction='in'/></method>"
                                  "<method name='PerformPrompt'><arg type='o' direction='in'/>"
                                  "<arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
                                  "<arg type='s' direction='in'/></method>"
                                  "<method name='StopPrompting'><arg type='o' direction='in'/></method>"
                                  "</interface></node>";
// The prompter's replies: "" while it gets ready, "no" for a dismissed prompt,
// "yes" for one answered.
const char* const kReplyReady = "";
const char* const kReplyDismissed = "no";
const char* const kReplyAnswered = "yes";
// The 1536-bit prime divided by 8; the shared secret is fed to Hkdf at exactly this length.
const size_t kPrimeBytes = 192;
// Both the AES-128 key length and the AES block length, so it sizes the derived key, the IV and
// the padding room in AesCbc.
const size_t kAesBytes = 16;

// BN_clear_free zeroes a number before freeing it, so the private exponent and shared value do not
// linger in freed memory.
struct BnFree {
    void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
using Bignum = std::unique_ptr<BIGNUM, BnFree>;

// g_base64_encode allocates its result, so it is copied into the std::string and freed here.
std::string Base64(const std::vector<unsigned char>& bytes)
{
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    const std::string encoded = text;
    g_free(text);
    return encoded;
}

// The value of name= in the keyring's exchange text.
std::vector<unsigned char> ExchangeField(const std::string& exchange, const std::string& name)
{
    // Matching on a preceding newline anchors the name at a line start, so the header line is
    // never taken for a field; a missing field gives an empty vector.
    const size_t at = exchange.find("\n" + name + "=");
    if (at == std::string::npos)
        return {};
    // Skips the newline and the '=' around the name: for "[sx-aes-1]\npublic=..." the match is at
    // 10 and the value starts at 10 + 6 + 2 = 18. A last field with no newline after it runs to
    // the end of the text.
    const size_t start = at + name.size() + 2;
    const std::string text = exchange.substr(start, exchange.find('\n', start) - start);
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    std::vector<unsigned char> decoded(bytes, bytes + length);
    g_free(bytes);
    return decoded;
}

// HKDF-SHA256 with the shared secret as input key and no salt or info set, expanded to 16 bytes; a
// failing step becomes a test failure, and the key vector is returned all the same.
std::vector<unsigned char> Hkdf(const std::vector<unsigned char>& secret)
{
    std::vector<unsigned char> key(kAesBytes);
    size_t length = key.size();
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    const bool derived = context && EVP_PKEY_derive_init(context) == 1 &&
        EVP_PKEY_CTX_set_hkdf_md(context, EVP_sha256()) == 1 &&
        EVP_PKEY_CTX_set1_hkdf_key(context, secret.data(), static_cast<int>(secret.size())) == 1 &&
        EVP_PKEY_derive(context, key.data(), &length) == 1;
    EVP_PKEY_CTX_free(context);
    EXPECT_TRUE(derived);
    return key;
}

std::vector<unsigned char> AesCbc(
    const std::vector<unsigned char>& key, const std::vector<unsigned char>& iv, const std::string& plain)
{
    // PKCS padding adds 1 to 16 bytes, hence one spare block: a 19-byte password seals to 32
    // bytes, and a 16-byte one also to 32. The vector is then trimmed to what update and final
    // wrote.
    std::vector<unsigned char> cipher(plain.size() + kAesBytes);
    int written = 0;
    int last = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const bool encrypted = EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) == 1 &&
        EVP_EncryptUpdate(context, cipher.data(), &written, reinterpret_cast<const unsigned char*>(plain.data()),
            static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(context, cipher.data() + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    EXPECT_TRUE(encrypted);
    cipher.resize(static_cast<size_t>(written + last));
    return cipher;
}

// The prompter's half of the exchange, with the password sealed under the
// key both halves derive. A shared value shorter than the prime is drawn
// again, so that its byte form cannot differ between the two sides.
std::string SealedReply(const std::string& exchange, const std::string& password)
{
    // The keyring's public value, as big-endian bytes for BN_bin2bn.
    const std::vector<unsigned char> peerBytes = ExchangeField(exchange, "public");
    Bignum prime(BN_get_rfc3526_prime_1536(nullptr));
    Bignum peer(BN_bin2bn(peerBytes.data(), static_cast<int>(peerBytes.size()), nullptr));
    Bignum generator(BN_new());
    BN_set_word(generator.get(), 2);
    BN_CTX* context = BN_CTX_new();
    Bignum own(BN_new());
    Bignum shared(BN_new());
    Bignum priv(BN_new());
    // Each pass draws a private exponent below the prime and computes this side's public value
    // 2^priv and the shared value peer^priv, both mod the prime; BN_num_bytes counts no leading
    // zero bytes, so a shared value below 2^1528 reports fewer than 192 and is drawn again.
    do {
        BN_rand_range(priv.get(), prime.get());
        BN_mod_exp(own.get(), generator.get(), priv.get(), prime.get(), context);
        BN_mod_exp(shared.get(), peer.get(), priv.get(), prime.get(), context);
    } while (static_cast<size_t>(BN_num_bytes(shared.get())) != kPrimeBytes);
    BN_CTX_free(context);

    // This side's public value goes out at its minimal length, unlike the shared secret.
    std::vector<unsigned char> ownBytes(static_cast<size_t>(BN_num_bytes(own.get())));
    BN_bn2bin(own.get(), ownBytes.data());
    std::vector<unsigned char> secret(kPrimeBytes);
    BN_bn2bin(shared.get(), secret.data());
    std::vector<unsigned char> iv(kAesBytes);
    // A fresh random IV for each reply, sent along with the ciphertext.
    RAND_bytes(iv.data(), static_cast<int>(iv.size()));
    const std::vector<unsigned char> sealed = AesCbc(Hkdf(secret), iv, password);
    // The same layout ExchangeField reads: a header line, then base64 public, secret and iv
    // fields, each ending in a newline.
    return "[sx-aes-1]\npublic=" + Base64(ownBytes) + "\nsecret=" + Base64(sealed) + "\niv=" + Base64(iv) + "\n";
}

// "&s" borrows the string from properties, so it is copied into the returned std::string before
// the caller unrefs them; a missing key gives an empty string.
std::string StringProperty(GVariant* properties, const char* name)
{
    const gchar* value = nullptr;
    return g_variant_lookup(properties, name, "&s", &value) ? value : "";
}

// No reply callback and the default timeout: the callback is sent without waiting for the keyring
// to handle it.
void CallBack(
    GDBusConnection* connection, const char* sender, const char* callback, const char* method, GVariant* parameters)
{
    g_dbus_connection_call(connection, sender, callback, kCallbackInterface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// Sends PromptReady with an empty property dictionary, the reply word and the exchange text, which
// is left empty except for an answered prompt.
void PromptReady(GDBusConnection* connection, const char* sender, const char* callback, const char* reply,
    const std::string& exchange = std::string())
{
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    CallBack(
        connection, sender, callback, "PromptReady", g_variant_new("(sa{sv}s)", reply, &properties, exchange.c_str()));
}

}  // namespace

// The wait ends only when Run sets m_ready, which it does even when connecting or taking the name
// failed, so the constructor cannot hang on a failed start.
KeyringPrompter::KeyringPrompter(const std::string& address, const std::string& password) : m_password(password)
{
    m_thread = std::thread([this, address] { Run(address); });
    std::unique_lock<std::mutex> lock(m_mutex);
    m_readyChanged.wait(lock, [this] { return m_ready; });
}

// Run clears m_loop under this mutex before freeing the loop, so quitting here never touches a
// freed loop; when the name was not granted the loop never ran and the thread ends by itself.
KeyringPrompter::~KeyringPrompter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_loop)
            g_main_loop_quit(m_loop);
    }
    m_thread.join();
}

// A copy taken under the mutex, since Answer appends from the prompter thread.
std::vector<KeyringPrompter::Prompt> KeyringPrompter::Prompts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_prompts;
}

// The connection and its calls live on this thread's own main context.
void KeyringPrompter::Run(const std::string& address)
{
    // Making the new context the thread default means the connection created below dispatches its
    // incoming calls here, on this thread.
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
    // With no connection nothing is registered and owned stays 0, so the prompter reports not
    // started.
    if (connection) {
        object = g_dbus_connection_register_object(
            connection, kPrompterPath, node->interfaces[0], &table, this, nullptr, nullptr);
        // Waits at most 5 seconds; the reply code lands in owned, and only 1 makes m_started true
        // below.
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kPrompterName, 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply) {
            g_variant_get(reply, "(u)", &owned);
            g_variant_unref(reply);
        }
    }
    // One error covers both the connection and the name request; either is a test failure, but Run
    // still goes on to signal readiness.
    if (error) {
        ADD_FAILURE() << "the prompter did not start: " << error->message;
        g_error_free(error);
    }
    // The loop exists before readiness is published, so the destructor has a loop to quit as soon
    // as it can run.
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = owned == 1;
        m_loop = loop;
        m_ready = true;
    }
    m_readyChanged.notify_all();
    // Blocks until the destructor quits the loop; OnCall serves calls meanwhile.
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
    // Dispatches whatever is still pending on this context, such as work left by closing the
    // connection, before the context is released.
    while (g_main_context_iteration(context, FALSE)) {}
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void KeyringPrompter::OnCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
    const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
{
    // The keyring takes a callback only once the call it answers returned.
    GVariant* kept = g_variant_ref(parameters);
    // Sender and method belong to the invocation, which returning a value consumes, so they are
    // copied first, and the parameters are kept by a reference until Answer is done.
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
    // "&o" borrows the path from parameters, which OnCall keeps alive until Answer returns.
    g_variant_get_child(parameters, 0, "&o", &callback);
    if (std::strcmp(method, "BeginPrompting") == 0) {
        PromptReady(connection, sender, callback, kReplyReady);
        return;
    }
    if (std::strcmp(method, "StopPrompting") == 0) {
        CallBack(connection, sender, callback, "PromptDone", nullptr);
        return;
    }
    // Only PerformPrompt reaches here; its type, property dictionary and exchange text are
    // children 1 to 3.
    const gchar* type = nullptr;
    GVariant* properties = nullptr;
    const gchar* exchange = nullptr;
    g_variant_get_child(parameters, 1, "&s", &type);
    g_variant_get_child(parameters, 2, "@a{sv}", &properties);
    g_variant_get_child(parameters, 3, "&s", &exchange);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the reply goes out, so the prompt is listed by the time the keyring gets
        // its answer.
        m_prompts.push_back({type, StringProperty(properties, "message"), StringProperty(properties, "description")});
    }
    g_variant_unref(properties);
    // An empty password dismisses every prompt without an exchange; otherwise each prompt of
    // either type is answered with the sealed password.
    if (m_password.empty())
        PromptReady(connection, sender, callback, kReplyDismissed);
    else
        PromptReady(connection, sender, callback, kReplyAnswered, SealedReply(exchange, m_password));
}
