// fobbet-testservice: plays the service's API script on 127.0.0.1 for tests
// and demonstrations. Prints "listening 127.0.0.1:PORT" as its first line and
// runs until SIGTERM or SIGINT.
#include "tools/testservice/ServiceAccounts.h"
#include "tools/testservice/TestService.h"
#include "tools/testservice/TlsMaterial.h"

#include <signal.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

const char* const USAGE = "usage: fobbet-testservice --accounts FILE [--https DIR] [--log FILE]\n"
                          "  --accounts FILE  the accounts fixture (JSON, see tools/testservice/README.md)\n"
                          "  --https DIR      serve HTTPS with a fresh private root; writes DIR/ca.pem\n"
                          "                   (the root to trust), DIR/cert.pem and DIR/key.pem\n"
                          "  --log FILE       append every request as one JSON line\n";

struct Options {
    std::string accounts, httpsDir, log;
};

// Reads flags and values in pairs, and a later repeat of a flag wins.
bool ParseArguments(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const std::string value = argv[i + 1];
        if (arg == "--accounts")
            o.accounts = value;
        else if (arg == "--https")
            o.httpsDir = value;
        else if (arg == "--log")
            o.log = value;
        else
            return false;
    }
    // An odd argc means no flag is left without its value; for example, "--accounts a --log" gives
    // argc 4 and fails. --accounts is required.
    return argc % 2 == 1 && !o.accounts.empty();
}

int Fail(const std::string& message)
{
    std::cerr << "fobbet-testservice: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    // Exit status is 2 for a bad command line and 1, from Fail, for a start-up failure.
    if (!ParseArguments(argc, argv, o)) {
        std::cerr << USAGE;
        return 2;
    }
    std::vector<ServiceAccount> accounts;
    std::string error;
    if (!LoadServiceAccounts(o.accounts, accounts, error))
        return Fail(error);

    // Block the stop signals before any thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Threads started later inherit this mask.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // When a client closes its connection, a later write then fails with an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);

    // tls is declared before service so it is destroyed after it, as Start(tls, ...) requires the
    // material to outlive the service.
    TlsMaterial tls;
    TestService service(std::move(accounts));
    if (!o.log.empty())
        service.SetLogFile(o.log);
    bool started = false;
    if (o.httpsDir.empty()) {
        started = service.Start(error);
    } else {
        started = tls.Create("IP:127.0.0.1,DNS:localhost", error) && tls.WriteFiles(o.httpsDir, error) &&
            service.Start(tls, error);
    }
    if (!started)
        return Fail(error);

    std::printf("listening 127.0.0.1:%d\n", service.Port());
    // stdout is fully buffered when it is a pipe; without the flush, a parent waiting for this
    // line would time out.
    std::fflush(stdout);

    int received = 0;
    // Returns when SIGTERM or SIGINT arrives, and Stop then releases hanging requests and ends the
    // server.
    sigwait(&stopSignals, &received);
    service.Stop();
    return 0;
}
