#pragma once

#include "tools/testservice/ServiceAccounts.h"
#include "tools/testservice/TestService.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Runs the fobbet-testservice program as a child process for a test: starts
// it on an ephemeral port of 127.0.0.1, reads the port from its first line,
// talks to its control endpoints, and ends it again (also when the test
// process dies).
class TestServiceProcess {
public:
    struct Options {
        std::string accountsFile;  // fixture file (required)
        std::string httpsDir;  // non-empty: serve HTTPS, certificates written here
        std::string logFile;  // non-empty: one JSON line per request
    };

    TestServiceProcess() = default;
    ~TestServiceProcess();
    TestServiceProcess(const TestServiceProcess&) = delete;
    TestServiceProcess& operator=(const TestServiceProcess&) = delete;

    bool Start(const Options& options, std::string& error);
    void Stop();

    int Port() const { return m_port; }
    std::string BaseUrl() const;
    // The root to trust for HTTPS (empty for HTTP).
    std::string CaFile() const;

    // email empty: for every request.
    bool Misbehave(const Misbehaviour& misbehaviour, const std::string& email, std::string& error);
    bool Requests(std::vector<RecordedRequest>& out, std::string& error);
    bool ClearRequests(std::string& error);

    // Where the build put the program.
    static std::string ProgramPath();

private:
    bool Control(const std::string& method, const std::string& path, const std::string& body, std::string& answer,
        std::string& error);

    Options m_options;
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_port = -1;
};
