// fobbet-crashtest: starts like the windowed program (names, crash handler,
// service URL, "-r"), then fails on purpose in the way the environment names.
// Started by the crash handler in the reporter role, it records the boxes it
// would show instead of showing them. Only the tests use it; no shipped
// program has a way to crash on request.
//
//   FOBBET_CRASHTEST_FAULT        segv, bus, fpe, ill, abort, terminate,
//                                 overflow, thread-overflow, thread-segv,
//                                 null-call, heap-call
//   FOBBET_CRASHTEST_SECRET       text held on the heap and the stack (and in
//                                 the exception) while it fails
//   FOBBET_CRASHTEST_LOG          file: one line per start, "start" or "start -r"
//   FOBBET_CRASHTEST_BOXES        file: one line per box, "caption|text|icon",
//                                 line feeds in the text written as \n
//   FOBBET_CRASHTEST_SEND_FIRST   "1": report and send one message first
//   FOBBET_CRASHTEST_REMOVE_SELF  "1": delete its own program file first

#include "app/Diagnostics.h"
#include "app/MessageBoxSeam.h"
#include "app/Properties.h"
#include "app/ServiceUrl.h"
#include "messaging/CrashReporter.h"
#include "messaging/DiagnosticsSender.h"
#include "platform/CrashHandler.h"

#include <wx/init.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void AppendLine(const std::string& file, const std::string& line)
{
    if (!file.empty())
        std::ofstream(file, std::ios::app) << line << '\n';
}

void RecordBox(const wxString& caption, const wxString& text, MessageIcon icon)
{
    std::string escaped;
    for (char c : text.utf8_string())
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    const char* iconName = icon == MessageIcon::Error ? "error" : "other";
    AppendLine(Environment("FOBBET_CRASHTEST_BOXES"), caption.utf8_string() + "|" + escaped + "|" + iconName);
}

volatile bool g_never = false;
volatile uintptr_t g_badAddress = 0x28;
volatile int g_zero = 0;
volatile int g_seven = 7;

using Function = void (*)();
volatile Function g_nullFunction = nullptr;
volatile int g_afterCall = 0;

// A call through a pointer that holds nothing. The store after it keeps the
// call a call, with its return address on the stack, not a jump.
__attribute__((noinline)) void CallThroughNull()
{
    g_nullFunction();
    g_afterCall = 1;
}

// A call through a dangling pointer into memory that now holds data: the
// heap holds no code.
__attribute__((noinline)) void CallIntoHeap()
{
    static unsigned char* const data = new unsigned char[64]();
    const volatile Function function = reinterpret_cast<Function>(data);
    function();
    g_afterCall = 1;
}

__attribute__((noinline)) void WriteToBadAddress()
{
    *reinterpret_cast<volatile int*>(g_badAddress) = 1;
}

// Reading a mapped page beyond the end of its (empty) file.
__attribute__((noinline)) void ReadPastEndOfFile()
{
    const int fd = memfd_create("fobbet-crashtest", 0);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED)
        std::abort();
    (void)*static_cast<volatile char*>(page);
}

// The undefined-behaviour sanitizer would stop the division itself.
__attribute__((noinline, no_sanitize_undefined)) void DivideByZero()
{
#if defined(__x86_64__) || defined(__i386__)
    volatile int result = g_seven / g_zero;
    (void)result;
#else
    raise(SIGFPE);
#endif
}

__attribute__((noinline)) void ExecuteTrap()
{
    __builtin_trap();
}

__attribute__((noinline)) void CallAbort()
{
    std::abort();
}

__attribute__((noinline)) void ThrowUncaught(const std::string& secret)
{
    throw std::runtime_error("crashtest " + secret);
}

__attribute__((noinline)) int RecurseForever(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (g_never)
        return frame[0];
    return RecurseForever(depth + 1) + frame[0];
}

void OnWorkerThread(void (*work)())
{
    std::thread worker([work] {
        CrashHandler::PrepareThread();
        work();
    });
    worker.join();
}

void Fail(const std::string& fault, const std::string& secret)
{
    if (fault == "segv")
        WriteToBadAddress();
    else if (fault == "bus")
        ReadPastEndOfFile();
    else if (fault == "fpe")
        DivideByZero();
    else if (fault == "ill")
        ExecuteTrap();
    else if (fault == "abort")
        CallAbort();
    else if (fault == "terminate")
        ThrowUncaught(secret);
    else if (fault == "overflow")
        RecurseForever(0);
    else if (fault == "thread-overflow")
        OnWorkerThread([] { RecurseForever(0); });
    else if (fault == "thread-segv")
        OnWorkerThread(WriteToBadAddress);
    else if (fault == "null-call")
        CallThroughNull();
    else if (fault == "heap-call")
        CallIntoHeap();
}

void RemoveOwnProgram()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        unlink(path);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    Properties properties;
    properties.SetString(wxS("TessarinAppName"), wxS("fobbet"));
    properties.SetString(wxS("TessarinVersion"), wxS(FOBBET_VERSION));
    properties.SetString(wxS("URLPrefix2"), ServiceBaseUrl());

    if (CrashReporter::IsInvocation(argc, argv)) {
        MessageBoxSeam::SetHandler(RecordBox);
        CrashReporter(argc, argv).Run(properties);
    }

    CrashReporter::InstallHandler(properties);
    const bool noRestart = argc == 2 && std::strcmp(argv[1], "-r") == 0;
    Diagnostics::Instance().SetRestart(!noRestart);
    AppendLine(Environment("FOBBET_CRASHTEST_LOG"), noRestart ? "start -r" : "start");

    if (Environment("FOBBET_CRASHTEST_SEND_FIRST") == "1") {
        ReportInfo(wxS("crashtest: already sent"));
        SendCollectedMessages(properties);
    }
    if (Environment("FOBBET_CRASHTEST_REMOVE_SELF") == "1")
        RemoveOwnProgram();

    const std::string secret = Environment("FOBBET_CRASHTEST_SECRET");
    auto* onHeap = new std::string(secret);
    char onStack[256] = {};
    std::strncpy(onStack, secret.c_str(), sizeof onStack - 1);
    ReportError(false, wxS("crashtest: before the fault"));
    Fail(Environment("FOBBET_CRASHTEST_FAULT"), *onHeap + onStack);
    delete onHeap;
    return 3;
}
