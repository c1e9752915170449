#include "platform/CrashHandler.h"

#include "platform/MapsReader.h"
#include "platform/ProcessModules.h"
#include "platform/SignalSafeWriter.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <typeinfo>

extern char** environ;

// Everything below that runs at a crash uses only async-signal-safe calls
// (open, read, write, close, unlink, fcntl, sigaction, sigprocmask, execve) on
// buffers prepared beforehand or in static storage, plus backtrace(), which is
// called once at install time so that its lazy loading of the unwinder is done
// before any crash; unwinding itself finds frames without taking the loader
// lock on this system's C library.

namespace {

const char ReporterSwitch[] = "--fobbet-crash-reporter";
const char RestartWord[] = "restart";
const char NoRestartWord[] = "norestart";

const int CaughtSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

constexpr size_t PathCapacity = 4096;
constexpr int MaxFrames = 64;
constexpr size_t AltStackSize = 128 * 1024;

struct Prepared {
    char program[PathCapacity];
    char reportPath[PathCapacity];
    char version[64];
    char fdText[16];
    const std::atomic<bool>* restart = nullptr;
    int messagesFd = -1;
};

// Static rather than on the signal stack, which has to survive a stack
// overflow and stay small.
Prepared g_prepared;
void* g_frames[MaxFrames];
int g_frameModule[MaxFrames];
MapsReader g_maps;

std::atomic<bool> g_installed{false};
std::atomic<bool> g_crashed{false};

bool CopyText(const std::string& text, char* out, size_t capacity)
{
    if (text.size() >= capacity || text.find('\0') != std::string::npos)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

uintptr_t ContextPc(const void* context)
{
    if (!context)
        return 0;
    const auto* user = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(user->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<uintptr_t>(user->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(user->uc_mcontext.pc);
#else
    (void)user;
    return 0;
#endif
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "?";
    }
}

// What the mapping that holds an address allows; nothing when none does.
struct Access {
    bool readable = false;
    bool executable = false;
};

Access AccessAt(uintptr_t address)
{
    Access access;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return access;
    g_maps.Start(fd);
    MapsReader::Mapping mapping;
    while (g_maps.Next(mapping)) {
        if (address >= mapping.start && address < mapping.end) {
            access.readable = mapping.readable;
            access.executable = mapping.executable;
            break;
        }
    }
    close(fd);
    return access;
}

// A call through a null or dangling pointer stops where there is no code:
// the unwinder finds no frame there and ends at the signal frame, so only
// the handler's own frames would be reported. The call left its return
// address on top of the stack (x86) or in the link register (ARM): the
// interrupted context is made to have returned there, and the unwinder goes
// on from the caller. The context is never resumed. True when it was changed.
bool ReturnToCaller(void* context)
{
    if (!context || AccessAt(ContextPc(context)).executable)
        return false;
    auto* user = static_cast<ucontext_t*>(context);
#if defined(__x86_64__) || defined(__i386__)
#if defined(__x86_64__)
    greg_t& pc = user->uc_mcontext.gregs[REG_RIP];
    greg_t& sp = user->uc_mcontext.gregs[REG_RSP];
#else
    greg_t& pc = user->uc_mcontext.gregs[REG_EIP];
    greg_t& sp = user->uc_mcontext.gregs[REG_ESP];
#endif
    const auto top = static_cast<uintptr_t>(sp);
    if (!AccessAt(top).readable || !AccessAt(top + sizeof(uintptr_t) - 1).readable)
        return false;
    const uintptr_t caller = *reinterpret_cast<const uintptr_t*>(top);
    if (!AccessAt(caller).executable)
        return false;
    pc = static_cast<greg_t>(caller);
    sp = static_cast<greg_t>(top + sizeof(uintptr_t));
    return true;
#elif defined(__aarch64__)
    const auto caller = static_cast<uintptr_t>(user->uc_mcontext.regs[30]);
    if (!AccessAt(caller).executable)
        return false;
    user->uc_mcontext.pc = caller;
    return true;
#else
    (void)user;
    return false;
#endif
}

// Puts address in front of the frames, dropping the last one when they are full.
void PrependFrame(uintptr_t address, int& count)
{
    count = std::min(count, MaxFrames - 1);
    std::memmove(&g_frames[1], &g_frames[0], static_cast<size_t>(count) * sizeof g_frames[0]);
    g_frames[0] = reinterpret_cast<void*>(address);
    ++count;
}

// The frames of the crashed code, starting at the faulting instruction when
// the unwinder passed through the signal frame; otherwise all of them. When
// the program stopped outside any code, that address comes first and the
// frames from its caller's return address on follow.
int CollectFrames(void* context, int& first)
{
    const uintptr_t stopped = ContextPc(context);
    const bool returned = ReturnToCaller(context);
    const uintptr_t pc = ContextPc(context);
    int count = std::max(backtrace(g_frames, MaxFrames), 0);
    first = -1;
    for (int i = 0; i < count && pc != 0 && first < 0; ++i) {
        if (reinterpret_cast<uintptr_t>(g_frames[i]) == pc)
            first = i;
    }
    if (first < 0 && pc != 0 && (count == 0 || returned)) {
        PrependFrame(pc, count);
        first = 0;
    }
    first = std::max(first, 0);
    if (!returned)
        return count;
    // In place of the signal frame, which comes before the interrupted one.
    if (first > 0)
        g_frames[--first] = reinterpret_cast<void*>(stopped);
    else
        PrependFrame(stopped, count);
    return count;
}

void WriteCause(SignalSafeWriter& out, int signal, const siginfo_t* info)
{
    if (signal == 0) {
        out.Text("cause std::terminate\n");
        // The type name is static data; the exception's text is left out,
        // since it may quote what the program was working on.
        const std::type_info* type = abi::__cxa_current_exception_type();
        if (type)
            out.Text("exception ").Text(type->name()).Char('\n');
        return;
    }
    out.Text("cause signal ").Decimal(static_cast<uint64_t>(signal)).Char(' ').Text(SignalName(signal));
    if (info)
        out.Text(" code ").Signed(info->si_code);
    out.Char('\n');
    if (info && signal != SIGABRT)
        out.Text("address ").Hex(reinterpret_cast<uintptr_t>(info->si_addr)).Char('\n');
}

void WriteStack(SignalSafeWriter& out, void* context)
{
    int first = 0;
    const int count = CollectFrames(context, first);
    ProcessModules::Locate(g_frames, count, g_frameModule);
    out.Text("stack (the first address is where the program stopped, the others are return addresses; "
             "offsets are link-time addresses within the module)\n");
    for (int i = first; i < count; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(g_frames[i]);
        out.Char('#').Decimal(static_cast<uint64_t>(i - first)).Char(' ').Hex(address);
        if (g_frameModule[i] >= 0) {
            const ProcessModules::Module& module = ProcessModules::At(g_frameModule[i]);
            out.Char(' ').Text(module.path).Char('+').Hex(module.Offset(address));
        }
        out.Char('\n');
    }
    out.Text("modules\n");
    for (int i = 0; i < ProcessModules::Count(); ++i) {
        const ProcessModules::Module& module = ProcessModules::At(i);
        out.Text(module.path).Text(" base ").Hex(module.base).Text(" buildid ");
        if (module.buildIdSize == 0)
            out.Char('-');
        out.HexBytes(module.buildId, module.buildIdSize).Char('\n');
    }
}

// The old report is removed first, so the new one is always created afresh
// with mode 0600 and never written through a link someone left in its place.
void WriteReport(int signal, const siginfo_t* info, void* context)
{
    unlink(g_prepared.reportPath);
    const int fd = open(g_prepared.reportPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    {
        SignalSafeWriter out(fd);
        out.Text("Fobbet crash report\n");
        out.Text("version ").Text(g_prepared.version).Char('\n');
        WriteCause(out, signal, info);
        out.Text("pid ").Decimal(static_cast<uint64_t>(getpid())).Char('\n');
        out.Text("thread ").Decimal(static_cast<uint64_t>(syscall(SYS_gettid))).Char('\n');
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        out.Text("time ").Decimal(static_cast<uint64_t>(now.tv_sec)).Char('\n');
        WriteStack(out, context);
        out.Text("end\n");
    }
    close(fd);
}

[[noreturn]] void Die(int signal)
{
    const int deadly = signal == 0 ? SIGABRT : signal;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(deadly, &fallback, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    raise(deadly);
    _exit(128 + deadly);
}

// The first crash hands over to the reporter; a crash on another thread
// meanwhile waits until execve ends every thread.
[[noreturn]] void HandOver(int signal, const siginfo_t* info, void* context)
{
    if (g_crashed.exchange(true)) {
        for (;;)
            pause();
    }
    WriteReport(signal, info, context);

    const bool restart = g_prepared.restart && g_prepared.restart->load();
    char* const argv[] = {
        g_prepared.program,
        const_cast<char*>(ReporterSwitch),
        g_prepared.reportPath,
        g_prepared.fdText,
        const_cast<char*>(restart ? RestartWord : NoRestartWord),
        nullptr,
    };
    if (g_prepared.messagesFd >= 0)
        fcntl(g_prepared.messagesFd, F_SETFD, 0);
    // The signal mask survives execve; the reporter must start with none.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // /proc/self/exe still reaches the program when its file was replaced
    // or removed since it started.
    execve("/proc/self/exe", argv, environ);
    execve(g_prepared.program, argv, environ);
    Die(signal);
}

void OnSignal(int signal, siginfo_t* info, void* context)
{
    HandOver(signal, info, context);
}

void OnTerminate()
{
    HandOver(0, nullptr, nullptr);
}

// Each thread's signal stack, released (after being switched off) when the
// thread ends.
struct AltStack {
    std::unique_ptr<char[]> memory;
    ~AltStack()
    {
        if (!memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
};
thread_local AltStack t_altStack;

}  // namespace

bool CrashHandler::Install(const Setup& setup, std::string& error)
{
    if (!CopyText(setup.reportPath, g_prepared.reportPath, sizeof g_prepared.reportPath) ||
        !CopyText(setup.version, g_prepared.version, sizeof g_prepared.version)) {
        error = "the report path or the version is too long";
        return false;
    }
    const ssize_t length = readlink("/proc/self/exe", g_prepared.program, sizeof g_prepared.program - 1);
    if (length <= 0) {
        error = "the program's own path cannot be read";
        return false;
    }
    g_prepared.program[length] = '\0';
    std::snprintf(g_prepared.fdText, sizeof g_prepared.fdText, "%d", setup.messagesFd);
    g_prepared.messagesFd = setup.messagesFd;
    g_prepared.restart = setup.restart;

    void* warmUp[2];
    backtrace(warmUp, 2);
    g_installed = true;
    PrepareThread();

    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : CaughtSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : CaughtSignals) {
        if (sigaction(signal, &action, nullptr) != 0) {
            error = std::string("sigaction failed for ") + SignalName(signal);
            return false;
        }
    }
    std::set_terminate(OnTerminate);
    return true;
}

void CrashHandler::PrepareThread()
{
    if (!g_installed || t_altStack.memory)
        return;
    const size_t size = std::max<size_t>(AltStackSize, SIGSTKSZ);
    std::unique_ptr<char[]> memory(new char[size]);
    stack_t stack{};
    stack.ss_sp = memory.get();
    stack.ss_size = size;
    if (sigaltstack(&stack, nullptr) == 0)
        t_altStack.memory = std::move(memory);
}

bool CrashHandler::IsReporterInvocation(int argc, char** argv)
{
    return argc >= 2 && argv && argv[1] && std::strcmp(argv[1], ReporterSwitch) == 0;
}

bool CrashHandler::ParseHandoff(int argc, char** argv, Handoff& out)
{
    if (argc != 5 || !IsReporterInvocation(argc, argv))
        return false;
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(argv[3], &end, 10);
    if (errno != 0 || end == argv[3] || *end != '\0' || fd < -1 || fd > 1 << 20)
        return false;
    const bool restart = std::strcmp(argv[4], RestartWord) == 0;
    if (!restart && std::strcmp(argv[4], NoRestartWord) != 0)
        return false;
    out.reportPath = argv[2];
    out.messagesFd = static_cast<int>(fd);
    out.restart = restart;
    return true;
}
