#include "platform/CrashHandler.h"

#include <cxxabi.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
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
// (open, read, write, unlink, fcntl, sigaction, sigprocmask, execve) on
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
constexpr size_t ModulePathCapacity = 1024;
constexpr int MaxFrames = 64;
constexpr int MaxModules = 64;
constexpr size_t MaxBuildId = 64;
constexpr size_t AltStackSize = 128 * 1024;

struct Prepared {
    char program[PathCapacity];
    char reportPath[PathCapacity];
    char version[64];
    char fdText[16];
    const std::atomic<bool>* restart = nullptr;
    int messagesFd = -1;
};

struct Module {
    uintptr_t base = 0;       // start of the mapping at file offset 0
    uintptr_t headerEnd = 0;  // end of that mapping when it is readable
    uintptr_t bias = 0;       // load address minus link-time address
    bool elf = false;
    char path[ModulePathCapacity];
    unsigned char buildId[MaxBuildId];
    size_t buildIdSize = 0;
};

// Static rather than on the signal stack, which has to survive a stack
// overflow and stay small.
Prepared g_prepared;
void* g_frames[MaxFrames];
int g_frameModule[MaxFrames];
Module g_modules[MaxModules];
Module g_candidate;
int g_moduleCount = 0;

std::atomic<bool> g_installed{false};
std::atomic<bool> g_crashed{false};

bool CopyText(const std::string& text, char* out, size_t capacity)
{
    if (text.size() >= capacity || text.find('\0') != std::string::npos)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

void CopyTruncated(const char* text, char* out, size_t capacity)
{
    size_t length = std::strlen(text);
    if (length >= capacity)
        length = capacity - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// Buffered writes of text and numbers to a descriptor, without allocating.
class ReportWriter {
public:
    explicit ReportWriter(int fd) : m_fd(fd) {}
    ~ReportWriter() { Flush(); }
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    ReportWriter& Text(const char* text)
    {
        while (*text)
            Char(*text++);
        return *this;
    }

    ReportWriter& Char(char c)
    {
        if (m_used == sizeof m_buffer)
            Flush();
        m_buffer[m_used++] = c;
        return *this;
    }

    ReportWriter& Decimal(uint64_t value)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0)
            Char(digits[--count]);
        return *this;
    }

    ReportWriter& Signed(int64_t value)
    {
        if (value < 0)
            Char('-');
        return Decimal(value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    }

    ReportWriter& Hex(uint64_t value)
    {
        Text("0x");
        bool started = false;
        for (int shift = 60; shift >= 0; shift -= 4) {
            const unsigned nibble = static_cast<unsigned>(value >> shift) & 0xf;
            started = started || nibble != 0 || shift == 0;
            if (started)
                Char("0123456789abcdef"[nibble]);
        }
        return *this;
    }

    ReportWriter& HexBytes(const unsigned char* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Char("0123456789abcdef"[bytes[i] >> 4]).Char("0123456789abcdef"[bytes[i] & 0xf]);
        return *this;
    }

    void Flush()
    {
        size_t done = 0;
        while (done < m_used) {
            const ssize_t written = write(m_fd, m_buffer + done, m_used - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            done += static_cast<size_t>(written);
        }
        m_used = 0;
    }

private:
    int m_fd;
    char m_buffer[1024];
    size_t m_used = 0;
};

struct Mapping {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t offset = 0;
    bool readable = false;
    const char* path = "";
};

// Reads /proc/self/maps line by line into fixed buffers; an overlong line is
// cut (only its path can be that long).
class MapsReader {
public:
    void Start(int fd)
    {
        m_fd = fd;
        m_position = 0;
        m_filled = 0;
    }

    bool Next(Mapping& out)
    {
        while (ReadLine()) {
            if (Parse(out))
                return true;
        }
        return false;
    }

private:
    bool ReadLine()
    {
        size_t length = 0;
        bool any = false;
        for (;;) {
            if (m_position == m_filled && !Fill())
                break;
            const char c = m_buffer[m_position++];
            any = true;
            if (c == '\n')
                break;
            if (length + 1 < sizeof m_line)
                m_line[length++] = c;
        }
        m_line[length] = '\0';
        return any;
    }

    bool Fill()
    {
        for (;;) {
            const ssize_t got = read(m_fd, m_buffer, sizeof m_buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            m_position = 0;
            m_filled = static_cast<size_t>(got);
            return true;
        }
    }

    static bool ParseHex(const char*& p, uintptr_t& out)
    {
        out = 0;
        const char* begin = p;
        for (;; ++p) {
            const char c = *p;
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else
                break;
            out = out * 16 + digit;
        }
        return p != begin;
    }

    static void SkipField(const char*& p)
    {
        while (*p && *p != ' ')
            ++p;
        while (*p == ' ')
            ++p;
    }

    // "start-end perms offset dev inode   path"
    bool Parse(Mapping& out) const
    {
        const char* p = m_line;
        if (!ParseHex(p, out.start) || *p++ != '-' || !ParseHex(p, out.end) || *p++ != ' ')
            return false;
        out.readable = p[0] == 'r';
        SkipField(p);
        if (!ParseHex(p, out.offset))
            return false;
        SkipField(p);
        SkipField(p);
        SkipField(p);
        out.path = p;
        return true;
    }

    int m_fd = -1;
    char m_buffer[4096];
    size_t m_position = 0;
    size_t m_filled = 0;
    char m_line[PathCapacity + 128];
};

MapsReader g_maps;

// The build id note and load bias from the module's ELF headers, read from
// the mapping at file offset 0; anything outside it is left out.
void ReadElfHeaders(Module& module)
{
    const uintptr_t size = module.headerEnd - module.base;
    if (module.headerEnd <= module.base || size < sizeof(ElfW(Ehdr)))
        return;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(module.base);
    const unsigned char nativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != nativeClass)
        return;
    if (header->e_phentsize != sizeof(ElfW(Phdr)) || header->e_phoff > size ||
        header->e_phnum > (size - header->e_phoff) / sizeof(ElfW(Phdr)))
        return;
    const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(module.base + header->e_phoff);
    module.elf = true;
    module.bias = module.base;
    for (int i = 0; i < header->e_phnum; ++i) {
        if (segments[i].p_type == PT_LOAD && segments[i].p_offset == 0) {
            module.bias = module.base - segments[i].p_vaddr;
            break;
        }
    }
    for (int i = 0; i < header->e_phnum; ++i) {
        const ElfW(Phdr)& note = segments[i];
        if (note.p_type != PT_NOTE)
            continue;
        const uintptr_t align = note.p_align >= 8 ? 8 : 4;
        uintptr_t at = module.bias + note.p_vaddr;
        const uintptr_t end = at + note.p_filesz;
        if (at < module.base || end > module.headerEnd || end < at)
            continue;
        while (end - at >= sizeof(ElfW(Nhdr))) {
            const auto* entry = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const uintptr_t name = at + sizeof(ElfW(Nhdr));
            const uintptr_t desc = name + ((entry->n_namesz + align - 1) & ~(align - 1));
            const uintptr_t next = desc + ((entry->n_descsz + align - 1) & ~(align - 1));
            if (desc > end || entry->n_descsz > end - desc || next < at)
                break;
            if (entry->n_type == NT_GNU_BUILD_ID && entry->n_namesz == 4 &&
                std::memcmp(reinterpret_cast<const char*>(name), "GNU", 4) == 0) {
                module.buildIdSize = std::min<size_t>(entry->n_descsz, MaxBuildId);
                std::memcpy(module.buildId, reinterpret_cast<const void*>(desc), module.buildIdSize);
                return;
            }
            at = std::min(next, end);
        }
    }
}

int ModuleFor(const Module& candidate)
{
    for (int i = 0; i < g_moduleCount; ++i) {
        if (g_modules[i].base == candidate.base)
            return i;
    }
    if (g_moduleCount == MaxModules)
        return -1;
    g_modules[g_moduleCount] = candidate;
    ReadElfHeaders(g_modules[g_moduleCount]);
    return g_moduleCount++;
}

// Names the module of every frame from the mappings of the process. A
// module's mappings follow the one at file offset 0, which holds its headers.
void FindModules(int frameCount)
{
    g_moduleCount = 0;
    for (int i = 0; i < frameCount; ++i)
        g_frameModule[i] = -1;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    g_maps.Start(fd);
    g_candidate.base = 0;
    g_candidate.path[0] = '\0';
    Mapping mapping;
    while (g_maps.Next(mapping)) {
        if (mapping.offset == 0 && mapping.path[0] != '\0') {
            g_candidate.base = mapping.start;
            g_candidate.headerEnd = mapping.readable ? mapping.end : mapping.start;
            CopyTruncated(mapping.path, g_candidate.path, sizeof g_candidate.path);
        }
        if (mapping.path[0] == '\0' || g_candidate.base == 0)
            continue;
        char path[ModulePathCapacity];
        CopyTruncated(mapping.path, path, sizeof path);
        if (std::strcmp(path, g_candidate.path) != 0)
            continue;
        for (int i = 0; i < frameCount; ++i) {
            const auto address = reinterpret_cast<uintptr_t>(g_frames[i]);
            if (g_frameModule[i] < 0 && address >= mapping.start && address < mapping.end)
                g_frameModule[i] = ModuleFor(g_candidate);
        }
    }
    close(fd);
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
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

// The frames of the crashed code, starting at the faulting instruction when
// the unwinder passed through the signal frame; otherwise all of them.
int CollectFrames(const void* context, int& first)
{
    int count = backtrace(g_frames, MaxFrames);
    const uintptr_t pc = ContextPc(context);
    first = 0;
    if (count <= 0 && pc != 0) {
        g_frames[0] = reinterpret_cast<void*>(pc);
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        if (pc != 0 && reinterpret_cast<uintptr_t>(g_frames[i]) == pc) {
            first = i;
            break;
        }
    }
    return std::max(count, 0);
}

void WriteCause(ReportWriter& out, int signal, const siginfo_t* info)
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

void WriteStack(ReportWriter& out, const void* context)
{
    int first = 0;
    const int count = CollectFrames(context, first);
    FindModules(count);
    out.Text("stack (the first address is where the program stopped, the others are return addresses; "
             "offsets are link-time addresses within the module)\n");
    for (int i = first; i < count; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(g_frames[i]);
        out.Char('#').Decimal(static_cast<uint64_t>(i - first)).Char(' ').Hex(address);
        const int index = g_frameModule[i];
        if (index >= 0) {
            const Module& module = g_modules[index];
            out.Char(' ').Text(module.path).Char('+').Hex(address - (module.elf ? module.bias : module.base));
        }
        out.Char('\n');
    }
    out.Text("modules\n");
    for (int i = 0; i < g_moduleCount; ++i) {
        const Module& module = g_modules[i];
        out.Text(module.path).Text(" base ").Hex(module.base).Text(" buildid ");
        if (module.buildIdSize == 0)
            out.Char('-');
        out.HexBytes(module.buildId, module.buildIdSize).Char('\n');
    }
}

// The old report is removed first, so the new one is always created afresh
// with mode 0600 and never written through a link someone left in its place.
void WriteReport(int signal, const siginfo_t* info, const void* context)
{
    unlink(g_prepared.reportPath);
    const int fd = open(g_prepared.reportPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    {
        ReportWriter out(fd);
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
[[noreturn]] void HandOver(int signal, const siginfo_t* info, const void* context)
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
        stack_t off {};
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
    stack_t stack {};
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
