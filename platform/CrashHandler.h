#pragma once

#include <atomic>
#include <string>

// Catches SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and std::terminate. The
// first crash of the process writes a short report and replaces the process
// (execve) with a fresh instance of the program in the reporter role; any
// later crash on another thread waits for that to happen.
//
// The report holds the cause, the faulting address, the stack as addresses
// with module offsets, the build ids of those modules and the program
// version. Where the program stopped outside any code (a call through a null
// or dangling pointer), the stack goes on from the caller's return address. It never holds memory contents: registers,
// stack bytes and heap may carry decrypted secrets.
class CrashHandler {
public:
    struct Setup {
        std::string reportPath;  // replaced at each crash, mode 0600
        std::string version;
        int messagesFd = -1;  // handed to the reporter open, or -1
        // Read at the crash: whether the reporter restarts the program.
        const std::atomic<bool>* restart = nullptr;
    };

    // What the crashed process hands to the reporter on its command line.
    struct Handoff {
        std::string reportPath;
        int messagesFd = -1;
        bool restart = false;
    };

    // May be called again to change the setup; false with error when the
    // handler could not be put in place.
    static bool Install(const Setup& setup, std::string& error);

    // Gives the calling thread a signal stack of its own, so that a stack
    // overflow on it is reported too. Install does this for its own thread;
    // threads the program starts call it first thing. Does nothing before
    // Install.
    static void PrepareThread();

    // Whether argv is the reporter role's command line, and its contents.
    static bool IsReporterInvocation(int argc, char** argv);
    static bool ParseHandoff(int argc, char** argv, Handoff& out);
};
