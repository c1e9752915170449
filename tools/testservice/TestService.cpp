#include "tools/testservice/TestService.h"

#include "crypto/Codecs.h"
#include "platform/LargePages.h"
#include "tools/testservice/TlsMaterial.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

using nlohmann::json;

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// A hanging request is let go at the latest after this long.
const auto kLongestHang = std::chrono::minutes(5);

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return text;
}

// '+' becomes a space and %XX a byte, but only when both digits are hex. A bad or cut-off escape
// stays literal, so "a%2Bb" gives "a+b" and "50%" stays "50%".
std::string DecodeComponent(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            out += char(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// What each byte becomes in an attribute: the markup characters and the
// control characters as references, every other byte as it is (empty).
struct AttributeEscapes {
    std::string text[256];
    AttributeEscapes()
    {
        // Control bytes become numeric references, so a tab (9) becomes "&#9;". Bytes from 0x80 up
        // stay raw, so UTF-8 text passes through unchanged.
        for (int c = 0; c < 0x20; ++c)
            text[c] = "&#" + std::to_string(c) + ";";
        text[int('&')] = "&amp;";
        text[int('<')] = "&lt;";
        text[int('>')] = "&gt;";
        text[int('"')] = "&quot;";
    }
};

// Built once on first use and shared by every caller.
const AttributeEscapes& Escapes()
{
    static const AttributeEscapes escapes;
    return escapes;
}

// Each escaped byte adds its reference length minus the one byte it replaces: "a&b" gives 3 + 4 =
// 7, the length of "a&amp;b".
size_t EscapedLength(std::string_view value)
{
    const AttributeEscapes& escapes = Escapes();
    size_t length = value.size();
    for (unsigned char c : value)
        length += escapes.text[c].empty() ? 0 : escapes.text[c].size() - 1;
    return length;
}

// Runs of plain bytes are appended whole: a value may be a whole vault.
void AppendXmlAttribute(std::string& out, std::string_view value)
{
    const AttributeEscapes& escapes = Escapes();
    // run marks the first byte not yet copied. A byte needing a reference flushes the plain bytes
    // before it, then appends the reference.
    size_t run = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const std::string& escaped = escapes.text[static_cast<unsigned char>(value[i])];
        if (escaped.empty())
            continue;
        out.append(value.data() + run, i - run);
        out += escaped;
        run = i + 1;
    }
    out.append(value.data() + run, value.size() - run);
}

std::string EscapedAttribute(std::string_view value)
{
    std::string escaped;
    // The length EscapedLength computes is the exact size AppendXmlAttribute then produces.
    ReserveLarge(escaped, EscapedLength(value));
    AppendXmlAttribute(escaped, value);
    return escaped;
}

// One attribute of an answer's child element. The value is a view (an
// answer is built while it lives), given as it is or already escaped.
struct AnswerAttribute {
    std::string name;
    std::string_view value;
    // True when value was escaped already, as the cached vault is; Answer then copies it without
    // escaping again.
    bool escaped = false;
};

// One child element of an answer: its name and attributes in order.
struct Element {
    std::string name;
    std::vector<AnswerAttribute> attributes;
};

// Built in one buffer of the exact size: an answer may carry a whole vault.
std::string Answer(const std::string& rc, const std::vector<Element>& children = {})
{
    static const std::string open = "<tessarin rc=\"";
    static const std::string close = "</tessarin>\n";
    // The 2 counts the quote and '>' that close the root's opening tag.
    size_t size = std::strlen(kDeclaration) + open.size() + EscapedLength(rc) + 2 + close.size();
    for (const Element& child : children) {
        // Each child adds '<' and '/>' (3 bytes), and each attribute adds a space, '=' and two
        // quotes (4 bytes). So grid with challenge="A1" takes 4 + 3 + 9 + 4 + 2 = 22 bytes.
        size += child.name.size() + 3;
        for (const AnswerAttribute& attribute : child.attributes)
            size += attribute.name.size() + 4 +
                (attribute.escaped ? attribute.value.size() : EscapedLength(attribute.value));
    }
    std::string xml;
    ReserveLarge(xml, size);
    xml = kDeclaration;
    xml += open;
    AppendXmlAttribute(xml, rc);
    xml += "\">";
    for (const Element& child : children) {
        xml += '<';
        xml += child.name;
        for (const AnswerAttribute& attribute : child.attributes) {
            xml += ' ';
            xml += attribute.name;
            xml += "=\"";
            if (attribute.escaped)
                xml += attribute.value;
            else
                AppendXmlAttribute(xml, attribute.value);
            xml += '"';
        }
        xml += "/>";
    }
    xml += close;
    return xml;
}

// Sends body as it is, without the copy setting it as content would make.
void SetXmlContent(httplib::Response& res, std::string body)
{
    // The shared pointer keeps the body alive as long as the provider, which httplib calls while
    // writing the response. Each call writes from offset up to the requested length or the end.
    const auto shared = std::make_shared<const std::string>(std::move(body));
    res.set_content_provider(
        shared->size(), "text/xml; charset=utf-8", [shared](size_t offset, size_t length, httplib::DataSink& sink) {
            return sink.write(shared->data() + offset, std::min(length, shared->size() - offset));
        });
}

std::string RandomSessionId()
{
    unsigned char bytes[16];
    // 16 random bytes become 32 lowercase hex digits; when RAND_bytes fails, a fixed id of that
    // length is used.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return "00000000000000000000000000000000";
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += digits[b >> 4];
        id += digits[b & 15];
    }
    return id;
}

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Finds the accepted socket of a request by its two ports and shuts it down,
// so the client sees the connection end without an answer.
void DropConnection(const httplib::Request& req)
{
    // Scans this process's descriptors, skipping 0 to 2 (and the "." entries atoi turns into 0),
    // non-IPv4 sockets, and sockets with no peer such as the listener. shutdown ends the
    // connection both ways but leaves the descriptor open for its holder to close.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2)
            continue;
        sockaddr_in local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 || local.sin_family != AF_INET)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        // Matching both ports picks this request's connection: the local port is the service's,
        // the peer port the client's.
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

}  // namespace

// Pairs keep their order and duplicates. Empty pairs, as in "a=1&&b=2", are skipped, and a name
// without '=' gets an empty value.
RecordedRequest::Pairs DecodeForm(const std::string& text)
{
    RecordedRequest::Pairs fields;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        start = end + 1;
        if (pair.empty())
            continue;
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            fields.emplace_back(DecodeComponent(pair), std::string());
        else
            fields.emplace_back(DecodeComponent(pair.substr(0, equals)), DecodeComponent(pair.substr(equals + 1)));
    }
    return fields;
}

// Tells a field sent empty apart from one not sent, which Field cannot.
bool RecordedRequest::HasField(const std::string& name) const
{
    return std::any_of(fields.begin(), fields.end(), [&](const auto& field) { return field.first == name; });
}

// The first field of that name wins; a missing one gives an empty string.
std::string RecordedRequest::Field(const std::string& name) const
{
    for (const auto& field : fields)
        if (field.first == name)
            return field.second;
    return std::string();
}

// Header names are compared ignoring ASCII case; the first match wins.
std::string RecordedRequest::Header(const std::string& name) const
{
    const std::string wanted = LowerAscii(name);
    for (const auto& header : headers)
        if (LowerAscii(header.first) == wanted)
            return header.second;
    return std::string();
}

std::string RecordedRequest::ToJson() const
{
    json out = {{"method", method}, {"target", target}, {"body", body}, {"fields", fields}, {"headers", headers}};
    // The replace handler turns invalid UTF-8, such as a binary body, into replacement characters
    // instead of letting dump throw.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool RecordedRequest::FromJson(const std::string& text, RecordedRequest& out)
{
    const json in = json::parse(text, nullptr, false);
    if (in.is_discarded() || !in.is_object())
        return false;
    // All five keys are required. A missing key or a wrong type throws json::exception, which
    // becomes false, possibly with out partly filled.
    try {
        out.method = in.at("method").get<std::string>();
        out.target = in.at("target").get<std::string>();
        out.body = in.at("body").get<std::string>();
        out.fields = in.at("fields").get<Pairs>();
        out.headers = in.at("headers").get<Pairs>();
    } catch (const json::exception&) {
        return false;
    }
    return true;
}

// port is -1 while no server runs. released is notified when stopping turns true, waking handlers
// in Wait.
struct TestService::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = -1;
    bool https = false;

    mutable std::mutex lock;
    std::condition_variable released;
    bool stopping = false;
    std::vector<ServiceAccount> accounts;
    std::vector<RecordedRequest> requests;
    Misbehaviour global;
    std::string logFile;

    bool Start(std::unique_ptr<httplib::Server> candidate, std::string& error);
    void Register();
    void HandleApi(const httplib::Request& req, httplib::Response& res);
    void HandleControl(const httplib::Request& req, httplib::Response& res);
    RecordedRequest Record(const httplib::Request& req);
    bool TakeMisbehaviour(const std::string& email, Misbehaviour& out);
    bool Wait(std::chrono::milliseconds duration);
    void Misbehave(
        const Misbehaviour& m, const httplib::Request& req, httplib::Response& res, const RecordedRequest& request);
    std::string Respond(const RecordedRequest& request);
    std::string GetData(const RecordedRequest& request);
    std::string VerifyOtp(const RecordedRequest& request, bool yubikey);
    ServiceAccount* FindAccount(const std::string& email);
    std::string SessionId(ServiceAccount& account);
};

// Callers hold lock. Compares ASCII-lowercased emails and returns the first match, or null.
ServiceAccount* TestService::Impl::FindAccount(const std::string& email)
{
    const std::string wanted = LowerAscii(email);
    for (ServiceAccount& account : accounts)
        if (LowerAscii(account.email) == wanted)
            return &account;
    return nullptr;
}

// Callers hold lock. The first call creates and keeps a random id, so an account's challenge
// answers and later data answer carry the same id.
std::string TestService::Impl::SessionId(ServiceAccount& account)
{
    if (account.sessionId.empty())
        account.sessionId = RandomSessionId();
    return account.sessionId;
}

// The copy is built outside the lock. Appending and logging under the lock keeps the log's line
// order the same as the recorded order; the log file is opened and appended to for each request.
RecordedRequest TestService::Impl::Record(const httplib::Request& req)
{
    RecordedRequest request;
    request.method = req.method;
    request.target = req.target;
    request.body = req.body;
    request.fields = DecodeForm(req.body);
    for (const auto& header : req.headers)
        request.headers.emplace_back(header.first, header.second);

    std::lock_guard<std::mutex> guard(lock);
    requests.push_back(request);
    if (!logFile.empty()) {
        std::ofstream log(logFile, std::ios::app | std::ios::binary);
        log << request.ToJson() << "\n";
    }
    return request;
}

// An active per-account misbehaviour beats the global one; an empty email consults only the
// global. out is copied before the count drops, so count 2 serves two requests and then turns
// inactive at 0, while -1 never drops.
bool TestService::Impl::TakeMisbehaviour(const std::string& email, Misbehaviour& out)
{
    std::lock_guard<std::mutex> guard(lock);
    ServiceAccount* account = email.empty() ? nullptr : FindAccount(email);
    Misbehaviour* source = nullptr;
    if (account && account->misbehave.Active())
        source = &account->misbehave;
    else if (global.Active())
        source = &global;
    if (!source)
        return false;
    out = *source;
    if (source->count > 0)
        --source->count;
    return true;
}

// False when the service is stopping.
bool TestService::Impl::Wait(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> guard(lock);
    // The predicate is checked first, so after Stop this returns false at once.
    return !released.wait_for(guard, duration, [this] { return stopping; });
}

void TestService::Impl::Misbehave(
    const Misbehaviour& m, const httplib::Request& req, httplib::Response& res, const RecordedRequest& request)
{
    // A delay cut short by Stop drops the connection rather than answering.
    if (m.mode == "delay") {
        if (!Wait(std::chrono::milliseconds(m.delayMs)))
            return DropConnection(req);
        SetXmlContent(res, Respond(request));
    } else if (m.mode == "hang") {
        // Hangs until Stop or kLongestHang, whichever comes first, then drops the connection.
        Wait(kLongestHang);
        DropConnection(req);
    } else if (m.mode == "status") {
        res.status = m.status;
        res.set_content("failure\n", "text/plain");
    } else if (m.mode == "redirect") {
        res.status = 302;
        res.set_header("Location", m.location);
    } else if (m.mode == "malformed") {
        // The answer ends inside the data element's xml attribute, with no closing quote or tags.
        res.set_content(std::string(kDeclaration) + "<tessarin rc=\"OK\"><data xml=\"", "text/xml");
    } else if (m.mode == "wrongroot") {
        res.set_content(std::string(kDeclaration) + "<response rc=\"OK\"/>\n", "text/xml");
    } else if (m.mode == "norc") {
        res.set_content(std::string(kDeclaration) + "<tessarin/>\n", "text/xml");
    } else if (m.mode == "drop") {
        DropConnection(req);
    } else if (m.mode == "truncate") {
        // Announces twice the body's length but writes the body once and then returns false, so
        // the client receives exactly half of what Content-Length promised.
        const std::string body = Respond(request);
        res.set_content_provider(body.size() * 2, "text/xml", [body](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0)
                sink.write(body.data(), body.size());
            return false;
        });
    } else {
        SetXmlContent(res, Respond(request));
    }
}

void TestService::Impl::HandleApi(const httplib::Request& req, httplib::Response& res)
{
    // Recorded before any misbehaviour, so dropped and hanging requests still appear in Requests.
    const RecordedRequest request = Record(req);
    Misbehaviour m;
    if (TakeMisbehaviour(request.Field("email"), m))
        return Misbehave(m, req, res, request);
    SetXmlContent(res, Respond(request));
}

std::string TestService::Impl::Respond(const RecordedRequest& request)
{
    // Commands come only from the form fields of the body. A GET carrying its command in the query
    // string therefore gets SERVER_invalidcmd.
    const std::string cmd = request.Field("cmd");
    if (cmd == "fobbetgetdata")
        return GetData(request);
    if (cmd == "fobbetverifyyubikeyotp")
        return VerifyOtp(request, true);
    if (cmd == "fobbetverifyozmiraotp")
        return VerifyOtp(request, false);
    if (cmd == "fobbetfeedback" || cmd == "info")
        return Answer("OK");
    return Answer("SERVER_invalidcmd");
}

std::string TestService::Impl::GetData(const RecordedRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    // Checks run in order: unknown email, wrong hash, IP restriction, then the account's second
    // factor. Each failure answers with its own rc.
    ServiceAccount* account = FindAccount(request.Field("email"));
    if (!account)
        return Answer("SERVER_usernamewrong");
    if (request.Field("passwordhash") != account->passwordHash)
        return Answer("SERVER_passwordwrong");
    if (account->ipRestricted)
        return Answer("SERVER_iprestricted");

    // Made before the factor checks, so a challenge answer already carries the id the data answer
    // will repeat.
    const std::string session = SessionId(*account);
    if (account->factor == "grid" && request.Field("gridresponse") != account->gridResponse)
        return Answer(
            "SERVER_gridreqd", {{"grid", {{"challenge", account->gridChallenge}, {"server_sessionid", session}}}});
    if (account->factor == "yubikey") {
        const std::string otp = request.Field("yubikeyotp");
        // A YubiKey OTP must be 44 characters, and its first 12 must be one of the account's
        // identities.
        if (otp.size() != 44 || !Contains(account->yubikeyIds, otp.substr(0, 12)))
            return Answer("SERVER_yubikeyreqd", {{"yubikey", {{"server_sessionid", session}}}});
    }
    if (account->factor == "ozmira" && !Contains(account->ozmiraOtps, request.Field("ozmiraotp")))
        return Answer("SERVER_ozmirareqd", {{"ozmira", {{"server_sessionid", session}}}});

    // The vault is escaped once: it is the bulk of every answer.
    if (account->escapedVaultXml.empty())
        account->escapedVaultXml = EscapedAttribute(account->vaultXml);
    // The pre-escaped vault goes first, then the map's attributes in key order, then the session
    // id.
    Element data{"data", {{"xml", account->escapedVaultXml, true}}};
    for (const auto& attribute : account->dataAttributes)
        data.attributes.push_back({attribute.first, attribute.second});
    data.attributes.push_back({"server_sessionid", session});
    return Answer("OK", {data});
}

std::string TestService::Impl::VerifyOtp(const RecordedRequest& request, bool yubikey)
{
    std::lock_guard<std::mutex> guard(lock);
    ServiceAccount* account = FindAccount(request.Field("email"));
    if (!account)
        return Answer("SERVER_usernamewrong");
    bool accepted = false;
    if (yubikey) {
        const std::string otp = request.Field("yubikeyotp");
        accepted = otp.size() == 44 && Contains(account->yubikeyIds, otp.substr(0, 12));
    } else {
        accepted = Contains(account->ozmiraOtps, request.Field("ozmiraotp"));
    }
    // Even a correct OTP is refused when the account has no secret key to hand back.
    if (!accepted || account->otpSecretKey.empty())
        return Answer("SERVER_otpwrong");
    return Answer(
        "OK", {{"data", {{"otpsecretkey", account->otpSecretKey}, {"server_sessionid", SessionId(*account)}}}});
}

void TestService::Impl::HandleControl(const httplib::Request& req, httplib::Response& res)
{
    // The regex capture of the route names the action.
    const std::string action = req.matches.size() > 1 ? req.matches[1].str() : std::string();
    if (action == "requests") {
        json list = json::array();
        // The list is copied under the lock and serialized after the lock is released. Each
        // request goes through ToJson, so the output matches the log lines.
        for (const RecordedRequest& request : std::vector<RecordedRequest>([this] {
                 std::lock_guard<std::mutex> guard(lock);
                 return requests;
             }()))
            list.push_back(json::parse(request.ToJson()));
        res.set_content(list.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
        return;
    }
    if (action == "clear") {
        std::lock_guard<std::mutex> guard(lock);
        requests.clear();
        res.set_content("ok\n", "text/plain");
        return;
    }
    if (action == "misbehave") {
        std::map<std::string, std::string> fields;
        // A field given twice keeps its last value.
        for (const auto& field : DecodeForm(req.body))
            fields[field.first] = field.second;
        const Misbehaviour m = MisbehaviourFromFields(fields);
        std::lock_guard<std::mutex> guard(lock);
        const auto email = fields.find("email");
        // Without an email the global misbehaviour is set; an unknown email answers 404 and
        // changes nothing.
        if (email == fields.end()) {
            global = m;
        } else if (ServiceAccount* account = FindAccount(email->second)) {
            account->misbehave = m;
        } else {
            res.status = 404;
            res.set_content("unknown account\n", "text/plain");
            return;
        }
        res.set_content("ok\n", "text/plain");
        return;
    }
    res.status = 404;
}

void TestService::Impl::Register()
{
    auto api = [this](const httplib::Request& req, httplib::Response& res) { HandleApi(req, res); };
    // Any prefix before tessarin/api.php reaches the same handler, so the default redirect
    // location "redirected/tessarin/api.php" is served too.
    server->Post(R"((.*)tessarin/api\.php)", api);
    server->Get(R"((.*)tessarin/api\.php)", api);
    auto control = [this](const httplib::Request& req, httplib::Response& res) { HandleControl(req, res); };
    server->Post(R"(/_control/(misbehave|clear))", control);
    server->Get(R"(/_control/(requests))", control);
}

bool TestService::Impl::Start(std::unique_ptr<httplib::Server> candidate, std::string& error)
{
    // A running service cannot be started again; Stop resets server so a later Start works.
    if (server) {
        error = "the service is running already";
        return false;
    }
    if (!candidate->is_valid()) {
        error = "the server could not be set up (certificate?)";
        return false;
    }
    server = std::move(candidate);
    // Idle kept-alive connections hold a worker until this runs out, and
    // stopping waits for every worker.
    server->set_keep_alive_timeout(1);
    // Cleared so a service stopped earlier can serve delays and hangs again.
    stopping = false;
    Register();
    // A result of 0 or below means binding failed.
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        error = "cannot listen on 127.0.0.1";
        server.reset();
        return false;
    }
    // listen_after_bind blocks until stop(), so it runs on its own thread. The loop below then
    // waits up to 500 × 2 ms = 1 s for it to start, and Start returns true even if it has not.
    thread = std::thread([this] { server->listen_after_bind(); });
    // stop() only works on a running server, so do not hand out one that is not.
    for (int i = 0; i < 500 && !server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

// Accounts are kept across restarts, along with their session ids and remaining misbehaviour
// counts.
TestService::TestService(std::vector<ServiceAccount> accounts) : m_impl(new Impl)
{
    m_impl->accounts = std::move(accounts);
}

TestService::~TestService()
{
    Stop();
}

bool TestService::Start(std::string& error)
{
    m_impl->https = false;
    return m_impl->Start(std::make_unique<httplib::Server>(), error);
}

bool TestService::Start(const TlsMaterial& tls, std::string& error)
{
    m_impl->https = true;
    // The server is built from the material's certificate and key; if they are unusable, is_valid
    // fails and Start reports it.
    return m_impl->Start(std::make_unique<httplib::SSLServer>(tls.Cert(), tls.Key()), error);
}

void TestService::Stop()
{
    // Does nothing when no server is running. Setting stopping and notifying first releases
    // handlers waiting in delay or hang mode before server->stop() waits for its workers.
    if (!m_impl->server)
        return;
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        m_impl->stopping = true;
    }
    m_impl->released.notify_all();
    m_impl->server->stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    m_impl->server.reset();
    m_impl->port = -1;
}

int TestService::Port() const
{
    return m_impl->port;
}

bool TestService::Https() const
{
    return m_impl->https;
}

std::string TestService::BaseUrl() const
{
    return std::string(m_impl->https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_impl->port) + "/";
}

std::vector<RecordedRequest> TestService::Requests() const
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->requests;
}

void TestService::ClearRequests()
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    m_impl->requests.clear();
}

void TestService::Misbehave(const Misbehaviour& misbehaviour)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // Replaces the global misbehaviour whole, including its remaining count.
    m_impl->global = misbehaviour;
}

bool TestService::MisbehaveFor(const std::string& email, const Misbehaviour& misbehaviour)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // Returns false when no account matches the email, ignoring ASCII case.
    ServiceAccount* account = m_impl->FindAccount(email);
    if (!account)
        return false;
    account->misbehave = misbehaviour;
    return true;
}

void TestService::SetLogFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // An empty path turns logging off; otherwise each later request is appended as one JSON line.
    m_impl->logFile = path;
}
