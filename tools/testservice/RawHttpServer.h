#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A bare HTTP server on 127.0.0.1 (a port the system picks) for peers that
// misbehave below the level the test service plays: a script writes the
// answer's bytes itself, at its own pace, with whatever headers it likes.
// Each connection runs on a thread of its own; its request (head and a body
// of Content-Length bytes) is read before the script runs, and the
// connection is closed when the script returns.
class RawHttpServer {
public:
    class Connection {
    public:
        Connection(int socket, const RawHttpServer& server) : m_socket(socket), m_server(server) {}

        // Writes all of bytes; false once the client has gone or the server
        // is stopping.
        bool Send(const std::string& bytes);
        // Waits for ms milliseconds; false when the server stops meanwhile.
        bool Pause(int ms);

        // The request's head and body as they arrived.
        std::string request;

    private:
        int m_socket;
        const RawHttpServer& m_server;
    };
    using Script = std::function<void(Connection&)>;

    explicit RawHttpServer(Script script);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // False with a reason when it cannot listen.
    bool Start(std::string& error);
    // Ends every script's waits and sends, and joins all threads.
    void Stop();

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT/".
    std::string BaseUrl() const;
    // Connections accepted so far.
    int Connections() const { return m_connections.load(); }
    // The requests received so far, in order of arrival.
    std::vector<std::string> Requests() const;

private:
    void AcceptLoop();
    void Serve(int socket);
    bool ReadRequest(int socket, std::string& request) const;
    bool Stopping() const { return m_stopping.load(); }

    Script m_script;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptor;
    mutable std::mutex m_lock;  // guards the members below
    mutable std::condition_variable m_stopped;
    std::vector<std::thread> m_workers;
    std::vector<std::string> m_requests;
};
