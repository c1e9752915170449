/*
 * Runs a private D-Bus session for keyring tests. Start spawns dbus-run-session around a short
 * shell script that may start gnome-keyring-daemon, then prints the bus address and blocks in cat
 * on a pipe the test holds. The address is read from the script's output and put in
 * DBUS_SESSION_BUS_ADDRESS, so the code under test and the secret-tool commands of Store and
 * ItemsOf reach this bus. Lock and Unlock call the Secret Service over connections of their own.
 * Stop closes the pipe, which ends cat and with it the session, waits for the process and restores
 * the variable.
 */
#include "tests/support/KeyringSession.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

// Read by SessionEnvironment to copy the test's environment.
extern char** environ;

namespace {

// Unlocks the login keyring in the Unlocked script and in Unlock, and is exposed as LoginPassword.
const char* const kPassword = "fobbet-test-keyring";
const char* const kServiceName = "org.freedesktop.secrets";
const char* const kServicePath = "/org/freedesktop/secrets";
const char* const kLoginCollection = "/org/freedesktop/secrets/collection/login";
// The limit both for reading the bus address and for waiting until the Secret Service name has an
// owner.
const int kStartSeconds = 20;

// Variables the session gets from the test rather than from the environment.
const char* const kOwnVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};

struct ConnectionUnref {
    void operator()(GDBusConnection* connection) const
    {
        if (connection)
            g_object_unref(connection);
    }
};
using Connection = std::unique_ptr<GDBusConnection, ConnectionUnref>;

// A connection of the test's own, apart from the one the code under test uses.
Connection Connect(const std::string& address)
{
    GError* error = nullptr;
    // A connection that authenticates and registers with the bus, so it can call the bus daemon
    // and other names; on failure it is nullptr.
    Connection connection(g_dbus_connection_new_for_address_sync(address.c_str(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    if (error) {
        ADD_FAILURE() << "cannot connect to " << address << ": " << error->message;
        g_error_free(error);
    }
    return connection;
}

// The reply, or nullptr after a test failure naming the method.
GVariant* Call(GDBusConnection* connection, const char* destination, const char* path, const char* interface,
    const char* method, GVariant* parameters)
{
    GError* error = nullptr;
    // Waits up to 10 seconds for the reply.
    GVariant* reply = g_dbus_connection_call_sync(connection, destination, path, interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (error) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    return reply;
}

// Asks the bus daemon a yes-or-no question about a name, such as NameHasOwner; a failed call
// counts as false.
bool BoolCall(GDBusConnection* connection, const char* method, const char* name)
{
    GVariant* reply = Call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        g_variant_new("(s)", name));
    if (!reply)
        return false;
    gboolean value = FALSE;
    g_variant_get(reply, "(b)", &value);
    g_variant_unref(reply);
    return value;
}

// Used only for WithoutService: a session bus on a socket in the given folder, with EXTERNAL
// authentication and a policy letting any peer send, eavesdrop and own names; it lists no service
// folders.
std::string BusConfig(const std::string& folder)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir=" +
        folder +
        "</listen><auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
}

std::string Script(KeyringSession::Kind kind)
{
    std::string start;
    // Unlocked feeds the password without a trailing newline to gnome-keyring-daemon --unlock, and
    // WithoutKeyring only starts the daemon; any other kind starts none. A daemon failure exits
    // before the address is printed, so Start reads an empty line and fails.
    if (kind == KeyringSession::Kind::Unlocked)
        start = std::string("printf %s '") + kPassword +
            "' | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1\n";
    else if (kind == KeyringSession::Kind::WithoutKeyring)
        start = "gnome-keyring-daemon --start --components=secrets >/dev/null || exit 1\n";
    // Start waits for this address line; exec replaces the shell with cat, which holds the session
    // open until the test closes the pipe feeding it.
    return start + "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\"\nexec cat >/dev/null\n";
}

std::vector<std::string> SessionEnvironment(const std::string& folder)
{
    std::vector<std::string> variables;
    // Copies every variable except those in kOwnVariables, matched as NAME= so that, for instance,
    // HOMEDIR stays. HOME and the XDG folders are then set below the session folder, while the
    // display and bus variables are left out.
    for (char** entry = environ; *entry; ++entry) {
        bool own = false;
        for (const char* name : kOwnVariables)
            own = own || (std::strncmp(*entry, name, std::strlen(name)) == 0 && (*entry)[std::strlen(name)] == '=');
        if (!own)
            variables.push_back(*entry);
    }
    variables.push_back("HOME=" + folder);
    variables.push_back("XDG_CONFIG_HOME=" + folder + "/config");
    variables.push_back("XDG_DATA_HOME=" + folder + "/data");
    variables.push_back("XDG_RUNTIME_DIR=" + folder + "/run");
    return variables;
}

// Polls in 200 ms steps until the deadline and reads a byte at a time, so nothing after the
// newline is consumed; end of file, a read error or the deadline return what was read so far,
// which is empty if the child printed nothing.
std::string ReadLine(int fd, int seconds)
{
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char c = 0;
    while (std::chrono::steady_clock::now() < end) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 200) <= 0)
            continue;
        if (read(fd, &c, 1) != 1 || c == '\n')
            break;
        line.push_back(c);
    }
    return line;
}

// Strips leading spaces and trailing spaces and newlines: "  abc \n" becomes "abc", and an
// all-space line gives an empty string.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(" \n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

const char* const KeyringSession::LoginPassword = kPassword;

KeyringSession::KeyringSession(const std::string& folder, Kind kind) : m_folder(folder)
{
    // The previous value, or its absence, is kept so Stop can restore or unset it.
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    m_hadAddress = old != nullptr;
    m_oldAddress = old ? old : "";
    m_started = Start(kind);
}

KeyringSession::~KeyringSession()
{
    Stop();
}

bool KeyringSession::Start(Kind kind)
{
    // Return values are not checked, so folders that already exist are fine; the run folder holds
    // the bus socket for WithoutService.
    for (const char* sub : {"", "/config", "/data", "/run"})
        mkdir((m_folder + sub).c_str(), 0700);
    const std::string configFile = m_folder + "/bus.conf";
    std::ofstream(configFile) << BusConfig(m_folder + "/run");

    int input[2];
    int output[2];
    // O_CLOEXEC keeps the test's ends out of the child, and the dup2 copies onto 0 and 1 lose the
    // flag, so the child gets only those. Were the write end inherited, cat would never see end of
    // file and Stop would wait forever.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // The child's stderr goes to session.log, which the failure message below points to.
    posix_spawn_file_actions_addopen(
        &actions, 2, (m_folder + "/session.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args = {"dbus-run-session"};
    if (kind == Kind::WithoutService)
        args.push_back("--config-file=" + configFile);
    for (const std::string& arg : {std::string("--"), std::string("/bin/sh"), std::string("-c"), Script(kind)})
        args.push_back(arg);
    std::vector<char*> argv;
    // argv and envp point into args and variables, which must outlive posix_spawnp.
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    std::vector<std::string> variables = SessionEnvironment(m_folder);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(&variable[0]);
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "dbus-run-session", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here, so end of file on output[0] means the child side is gone.
    close(input[0]);
    close(output[1]);
    // Kept even when spawning failed, so Stop closes it.
    m_input = input[1];
    if (spawned != 0) {
        close(output[0]);
        ADD_FAILURE() << "dbus-run-session could not be started";
        return false;
    }
    m_pid = pid;
    m_address = ReadLine(output[0], kStartSeconds);
    close(output[0]);
    if (m_address.empty()) {
        ADD_FAILURE() << "the keyring session did not start; see " << m_folder << "/session.log";
        return false;
    }
    // From here on this process and anything it starts use the test bus, until Stop.
    setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    // WithoutService runs no daemon, so nothing is awaited.
    return kind == Kind::WithoutService || WaitForService();
}

bool KeyringSession::WaitForService()
{
    Connection connection = Connect(m_address);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    // Polls NameHasOwner every 50 ms for up to kStartSeconds; a missing connection fails at once.
    while (connection && std::chrono::steady_clock::now() < end) {
        if (BoolCall(connection.get(), "NameHasOwner", kServiceName))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no Secret Service on the test bus";
    return false;
}

void KeyringSession::Stop()
{
    // Closing the last write end gives cat end of file, which ends the script and then
    // dbus-run-session; waitpid blocks until then. The fields are reset, so a second Stop only
    // restores the variable again.
    if (m_input >= 0)
        close(m_input);
    m_input = -1;
    if (m_pid > 0) {
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    if (m_hadAddress)
        setenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

bool KeyringSession::Lock()
{
    Connection connection = Connect(m_address);
    if (!connection)
        return false;
    const char* collections[] = {kLoginCollection};
    // Any reply counts as success; its content is not inspected.
    GVariant* reply = Call(connection.get(), kServiceName, kServicePath, "org.freedesktop.Secret.Service", "Lock",
        g_variant_new("(@ao)", g_variant_new_objv(collections, 1)));
    if (reply)
        g_variant_unref(reply);
    return reply != nullptr;
}

// gnome-keyring's own call for unlocking with the password in hand; the
// password goes in a "plain" session of this connection.
bool KeyringSession::Unlock()
{
    Connection connection = Connect(m_address);
    if (!connection)
        return false;
    // A plain session carries secrets unencrypted; its input is an empty string variant, and the
    // reply holds an output variant and the session path.
    GVariant* opened = Call(connection.get(), kServiceName, kServicePath, "org.freedesktop.Secret.Service",
        "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")));
    if (!opened)
        return false;
    GVariant* output = nullptr;
    const char* session = nullptr;
    g_variant_get(opened, "(v&o)", &output, &session);
    // A secret struct of session path, empty parameters, the password bytes and the content type;
    // the session string is borrowed from opened, which is unreffed only after the call.
    GVariant* secret = g_variant_new("(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kPassword, std::strlen(kPassword), 1), "text/plain");
    GVariant* reply =
        Call(connection.get(), kServiceName, kServicePath, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
            "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", kLoginCollection, secret));
    g_variant_unref(output);
    g_variant_unref(opened);
    if (reply)
        g_variant_unref(reply);
    return reply != nullptr;
}

bool KeyringSession::Store(const Item& item) const
{
    // Label and attributes are each wrapped in single quotes; the secret goes to secret-tool's
    // stdin, and success means it exited with 0.
    std::string command = "secret-tool store --label='" + item.label + "'";
    for (const auto& attribute : item.attributes)
        command += " '" + attribute.first + "' '" + attribute.second + "'";
    FILE* input = popen(command.c_str(), "w");
    if (!input)
        return false;
    std::fwrite(item.secret.data(), 1, item.secret.size(), input);
    return pclose(input) == 0;
}

std::vector<KeyringSession::Item> KeyringSession::ItemsOf(const std::string& application) const
{
    std::vector<Item> items;
    // This secret-tool lists the attributes on stderr.
    const std::string command = "secret-tool search --all application '" + application + "' 2>&1";
    FILE* listing = popen(command.c_str(), "r");
    if (!listing)
        return items;
    char buffer[4096];
    // A line starting with "[" opens a new item; "name = value" lines fill the latest one, and
    // lines before the first item or without " = " are skipped.
    while (std::fgets(buffer, sizeof(buffer), listing)) {
        const std::string line = buffer;
        if (line.rfind("[", 0) == 0) {
            items.emplace_back();
            continue;
        }
        const size_t equals = line.find(" = ");
        if (items.empty() || equals == std::string::npos)
            continue;
        const std::string name = Trimmed(line.substr(0, equals));
        const std::string value = Trimmed(line.substr(equals + 3));
        // "attribute.application = x" becomes attributes["application"] = "x"; other names are
        // ignored.
        if (name == "label")
            items.back().label = value;
        else if (name == "secret")
            items.back().secret = value;
        else if (name.rfind("attribute.", 0) == 0)
            items.back().attributes[name.substr(std::strlen("attribute."))] = value;
    }
    pclose(listing);
    return items;
}
