/*
 * Listens on a loopback port and gives each accepted connection a worker thread. The worker reads
 * one request (head plus Content-Length body), records it, runs the script with a Connection and
 * then closes the socket. poll, recv and send wake at least every kPollMs to look at m_stopping,
 * and Pause wakes on the notification Stop sends. Stop joins the acceptor, then the workers, and
 * only then closes the listener.
 */
#include "tools/testservice/RawHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// How often blocked sockets look at the stop flag.
const int kPollMs = 100;
// A request head larger than this is not read further.
const size_t kMaxRequestBytes = 1 << 20;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return text;
}

// Returns 0 when the header is absent. Requiring the CRLF before the name keeps the request line
// from matching. 17 is the length of that CRLF plus "content-length:", so strtoul starts at the
// value and skips its leading spaces.
size_t ContentLength(const std::string& head)
{
    const std::string lower = Lower(head);
    const size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

}  // namespace

// A partial send advances sent and sends the rest. MSG_NOSIGNAL makes a write to a closed peer
// fail with an error instead of raising SIGPIPE.
bool RawHttpServer::Connection::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (m_server.Stopping())
            return false;
        const ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        // The send time-out lets the stop flag be seen while the client
        // reads nothing.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        return false;
    }
    return true;
}

// The predicate is checked before waiting, so a Stop that came earlier returns false at once; true
// means the full time passed.
bool RawHttpServer::Connection::Pause(int ms)
{
    std::unique_lock<std::mutex> guard(m_server.m_lock);
    return !m_server.m_stopped.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_server.Stopping(); });
}

RawHttpServer::RawHttpServer(Script script) : m_script(std::move(script))
{
}

RawHttpServer::~RawHttpServer()
{
    Stop();
}

// Port 0 lets the system choose; getsockname reads the choice back into m_port before the accept
// thread starts.
bool RawHttpServer::Start(std::string& error)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        error = std::strerror(errno);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = std::strerror(errno);
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread(&RawHttpServer::AcceptLoop, this);
    return true;
}

// Setting the flag under m_lock keeps Pause from missing the notification between its check and
// its wait. Joining the acceptor first means no worker is added after the swap.
void RawHttpServer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping.store(true);
    }
    m_stopped.notify_all();
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        workers.swap(m_workers);
    }
    for (std::thread& worker : workers)
        worker.join();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

std::string RawHttpServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::vector<std::string> RawHttpServer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void RawHttpServer::AcceptLoop()
{
    while (!Stopping()) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // Counts every accepted socket, including ones whose request never arrives whole.
        ++m_connections;
        // This is 100 ms in microseconds: a blocked send returns EAGAIN this often, so Send can
        // check the stop flag.
        const timeval patience{0, kPollMs * 1000};
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof(patience));
        std::lock_guard<std::mutex> guard(m_lock);
        m_workers.emplace_back(&RawHttpServer::Serve, this, socket);
    }
}

void RawHttpServer::Serve(int socket)
{
    Connection connection(socket, *this);
    if (ReadRequest(socket, connection.request)) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Stored before the script runs, so Requests shows it while the script is still
            // sending or pausing.
            m_requests.push_back(connection.request);
        }
        m_script(connection);
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

// For a head whose blank line starts at index 40, with Content-Length 5, wanted is 40 + 4 + 5 =
// 49. Returns false on stop, at kMaxRequestBytes, or when the peer closes or fails.
bool RawHttpServer::ReadRequest(int socket, std::string& request) const
{
    size_t wanted = std::string::npos;
    char block[16384];
    while (!Stopping() && request.size() < kMaxRequestBytes) {
        if (wanted == std::string::npos) {
            const size_t end = request.find("\r\n\r\n");
            if (end != std::string::npos)
                wanted = end + 4 + ContentLength(request.substr(0, end + 2));
        }
        if (request.size() >= wanted)
            return true;
        pollfd waiting{socket, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const ssize_t n = ::recv(socket, block, sizeof(block), 0);
        if (n <= 0)
            return false;
        request.append(block, size_t(n));
    }
    return false;
}
