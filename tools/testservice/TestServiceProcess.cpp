#include "tools/testservice/TestServiceProcess.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Time allowed for the child's first line, covering its start-up and, with --https, making and
// writing the certificates.
const int kStartTimeoutMs = 20000;

std::string FormValue(const std::string& text)
{
    // Percent-encodes a value so that "&", "=" or "+" inside it cannot split or change the form
    // body of a control request.
    return httplib::detail::encode_query_param(text);
}

// Reads one line from fd, waiting at most timeoutMs in all.
bool ReadLine(int fd, std::string& line, int timeoutMs)
{
    // Reads one byte at a time so nothing after the newline is taken from the pipe. The deadline
    // is fixed once, so each retry after EINTR or a partial line waits only for the time that is
    // left.
    line.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout (0) or a poll error other than EINTR ends the read with false, and the partial
        // line stays in line for the caller's error text.
        if (ready <= 0)
            return false;
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file happens when the child exits or closes stdout before printing the newline.
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

}  // namespace

TestServiceProcess::~TestServiceProcess()
{
    Stop();
}

std::string TestServiceProcess::ProgramPath()
{
    return FOBBET_TESTSERVICE_PROGRAM;
}

bool TestServiceProcess::Start(const Options& options, std::string& error)
{
    // Ends any child from an earlier Start so its pid and pipe are not lost.
    Stop();
    m_options = options;
    std::vector<std::string> args = {ProgramPath(), "--accounts", options.accountsFile};
    if (!options.httpsDir.empty()) {
        args.push_back("--https");
        args.push_back(options.httpsDir);
    }
    if (!options.logFile.empty()) {
        args.push_back("--log");
        args.push_back(options.logFile);
    }
    // execv takes mutable char pointers, which point into args; args is not changed again and
    // lives until Start returns.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the executed program. Only the dup2 copy on stdout
    // survives exec, because dup2 does not copy the close-on-exec flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The service must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, the death signal would never come, so the
        // child gives up instead of running without an owner.
        if (getppid() != parent)
            _exit(127);
        dup2(fds[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails; the parent's ReadLine then sees end of file and reports
        // the start failure.
        _exit(127);
    }
    // Closing the parent's copy of the write end lets ReadLine see end of file once the child
    // exits.
    close(fds[1]);
    m_pid = pid;
    m_stdout = fds[0];

    std::string line;
    const std::string prefix = "listening 127.0.0.1:";
    // Fails on timeout, on early exit or on any other first line, and the error quotes whatever
    // was read.
    if (!ReadLine(m_stdout, line, kStartTimeoutMs) || line.compare(0, prefix.size(), prefix) != 0) {
        error = "the test service did not start (" + ProgramPath() + "): " + line;
        Stop();
        return false;
    }
    m_port = std::atoi(line.c_str() + prefix.size());
    return m_port > 0;
}

void TestServiceProcess::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        bool ended = false;
        // Polls up to 500 times at 10 ms, about five seconds, for the child to end after SIGTERM
        // before sending SIGKILL.
        for (int i = 0; i < 500 && !ended; ++i) {
            ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            kill(m_pid, SIGKILL);
            // The blocking wait reaps the killed child so it does not stay a zombie.
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    if (m_stdout >= 0)
        close(m_stdout);
    m_stdout = -1;
    m_port = -1;
}

std::string TestServiceProcess::BaseUrl() const
{
    return std::string(m_options.httpsDir.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::string TestServiceProcess::CaFile() const
{
    return m_options.httpsDir.empty() ? std::string() : m_options.httpsDir + "/ca.pem";
}

bool TestServiceProcess::Control(const std::string& method, const std::string& path, const std::string& body,
    std::string& answer, std::string& error)
{
    // A fresh client is made for each request. The HTTP and HTTPS clients share the ClientImpl
    // interface, so the rest of the method does not depend on which one it holds.
    std::unique_ptr<httplib::ClientImpl> client;
    if (m_options.httpsDir.empty()) {
        client = std::make_unique<httplib::ClientImpl>("127.0.0.1", m_port);
    } else {
        auto secure = std::make_unique<httplib::SSLClient>("127.0.0.1", m_port);
        // Trusts only the private root written by the child, so the server's certificate must
        // chain to it.
        secure->set_ca_cert_path(CaFile().c_str());
        secure->enable_server_certificate_verification(true);
        client = std::move(secure);
    }
    // Any method other than "GET" is sent as a POST with a form body.
    const httplib::Result result = method == "GET"
        ? client->Get(path.c_str())
        : client->Post(path.c_str(), body, "application/x-www-form-urlencoded");
    // A transport failure or any status other than 200 is reported, and the server's answer is
    // then dropped.
    if (!result || result->status != 200) {
        error = "control request " + path + " failed";
        return false;
    }
    answer = result->body;
    return true;
}

bool TestServiceProcess::Misbehave(const Misbehaviour& m, const std::string& email, std::string& error)
{
    // Every field of the misbehaviour is always sent, with numbers as decimal text. Without an
    // email, the misbehaviour is aimed at every request.
    std::string body = "mode=" + FormValue(m.mode) + "&count=" + std::to_string(m.count) +
        "&delayms=" + std::to_string(m.delayMs) + "&status=" + std::to_string(m.status) +
        "&location=" + FormValue(m.location);
    if (!email.empty())
        body += "&email=" + FormValue(email);
    std::string answer;
    return Control("POST", "/_control/misbehave", body, answer, error);
}

bool TestServiceProcess::Requests(std::vector<RecordedRequest>& out, std::string& error)
{
    out.clear();
    std::string answer;
    if (!Control("GET", "/_control/requests", std::string(), answer, error))
        return false;
    // With exceptions off, bad JSON gives a discarded value. That value is not an array, so it is
    // reported like any answer that is not a list.
    const nlohmann::json list = nlohmann::json::parse(answer, nullptr, false);
    if (!list.is_array()) {
        error = "bad request list";
        return false;
    }
    for (const auto& item : list) {
        RecordedRequest request;
        // Each element is serialised again and parsed by RecordedRequest::FromJson. At the first
        // bad element the method fails, and the records before it stay in out.
        if (!RecordedRequest::FromJson(item.dump(), request)) {
            error = "bad request record";
            return false;
        }
        out.push_back(std::move(request));
    }
    return true;
}

bool TestServiceProcess::ClearRequests(std::string& error)
{
    std::string answer;
    // Sends an empty POST body, since the endpoint reads no fields.
    return Control("POST", "/_control/clear", std::string(), answer, error);
}
