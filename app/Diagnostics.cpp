/*
 * Sends every report through one Diagnostics object. The free functions forward to Error, Warning,
 * Info or Collect, which either ask a debugger prompt whether to break or add a timed entry to an
 * in-memory list. With the switch on, entries are also written to a private log file, and they can
 * be mirrored to a memory file for the crash handler. Separate locks guard the hooks, the prompts,
 * the list and the log, and hooks are copied out under their lock before they are called.
 */
#include "app/Diagnostics.h"

#include "platform/Debugger.h"
#include "platform/FileDescriptor.h"
#include "platform/MessageMirror.h"
#include "platform/XdgPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace {

const wxString kSeparator = wxS("_TSMSG_");
const wxString kDebugPromptSuffix = wxS("\r\n\r\nCLICK 'OK' TO DEBUG OR 'CANCEL' TO IGNORE");
const wxString kErrorCaption = wxS("ERROR MSG OCCURRED");
const wxString kWarningCaption = wxS("WARNING MSG OCCURRED");

// Asking the kernel means reading a file, and a vault parse can report many
// thousands of times; the answer is reused for a quarter of a second.
bool DebuggerAttachedRecently()
{
    // A probe at now = 1000 ms sets the next check to 1250 ms; calls before then return the stored
    // answer without asking the kernel.
    static std::atomic<int64_t> nextCheck{0};
    static std::atomic<bool> attached{false};
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (now < nextCheck)
        return attached;
    attached = IsDebuggerAttached();
    nextCheck = now + 250;
    return attached;
}

}  // namespace

void ReportError(bool condition, const wxString& text)
{
    Diagnostics::Instance().Error(condition, text);
}

void ReportWarning(const wxString& text)
{
    Diagnostics::Instance().Warning(text);
}

void ReportInfo(const wxString& text)
{
    Diagnostics::Instance().Info(text);
}

void CollectMessage(const wxString& type, const wxString& text)
{
    Diagnostics::Instance().Collect(type, text);
}

// Never destroyed: reports may still arrive from other static destructors.
Diagnostics& Diagnostics::Instance()
{
    static Diagnostics* instance = new Diagnostics();
    return *instance;
}

void Diagnostics::SetDebugLog(bool on)
{
    m_debugLog = on;
}

bool Diagnostics::DebugLogOn() const
{
    return m_debugLog;
}

void Diagnostics::SetRestart(bool on)
{
    m_restart = on;
}

bool Diagnostics::RestartOn() const
{
    return m_restart;
}

void Diagnostics::SetDebugPrompt(DebugPrompt prompt)
{
    std::lock_guard<std::mutex> guard(m_hooksLock);
    m_debugPrompt = std::move(prompt);
}

void Diagnostics::SetDebuggerProbe(DebuggerProbe probe)
{
    std::lock_guard<std::mutex> guard(m_hooksLock);
    m_debuggerProbe = std::move(probe);
}

bool Diagnostics::DebuggerAttached() const
{
    // The probe is copied under the non-recursive hooks lock and called outside it, so a probe
    // that installs hooks itself does not block on that lock.
    DebuggerProbe probe;
    {
        std::lock_guard<std::mutex> guard(m_hooksLock);
        probe = m_debuggerProbe;
    }
    // An empty probe, whether the default or one reset with an empty function, falls back to the
    // cached platform check.
    return probe ? probe() : DebuggerAttachedRecently();
}

bool Diagnostics::DebugPromptInstalled() const
{
    std::lock_guard<std::mutex> guard(m_hooksLock);
    return static_cast<bool>(m_debugPrompt);
}

// The report's lock is held only while the prompt is open, so a second report
// of the same kind from another thread waits for the answer. Collecting does
// not hold it: the report sender holds the collect lock while it may report
// itself, and the two locks must never be taken in both orders.
void Diagnostics::Error(bool condition, const wxString& text)
{
    // A true condition means nothing went wrong, and nothing is reported.
    if (condition)
        return;
    // With a debugger attached but no prompt installed, the report is collected just as it would
    // be without a debugger.
    if (DebuggerAttached() && DebugPromptInstalled()) {
        std::lock_guard<std::recursive_mutex> guard(m_errorLock);
        AskToBreak(kErrorCaption, text);
        return;
    }
    Collect(wxS("error"), text);
}

void Diagnostics::Warning(const wxString& text)
{
    if (DebuggerAttached() && DebugPromptInstalled()) {
        std::lock_guard<std::recursive_mutex> guard(m_warningLock);
        AskToBreak(kWarningCaption, text);
        return;
    }
    Collect(wxS("warning"), text);
}

void Diagnostics::Info(const wxString& text)
{
    // Under a debugger, info reports are dropped: they are neither prompted nor collected.
    if (DebuggerAttached())
        return;
    Collect(wxS("info"), text);
}

void Diagnostics::AskToBreak(const wxString& caption, const wxString& text)
{
    DebugPrompt prompt;
    {
        std::lock_guard<std::mutex> guard(m_hooksLock);
        prompt = m_debugPrompt;
    }
    // A true answer breaks into the debugger. On a false answer, or a prompt removed meanwhile,
    // the report is not collected either.
    if (prompt && prompt(caption, text + kDebugPromptSuffix))
        BreakIntoDebugger();
}

void Diagnostics::Collect(const wxString& type, const wxString& text)
{
    std::lock_guard<std::recursive_mutex> guard(m_collectLock);
    // The log line is written first and holds only type and text run together, with no time and no
    // separators.
    WriteDebugLogLine(type, text);
    const long seconds = SecondsSinceStart();
    // Twelve seconds in, type "warning" and text "low disk" give "12_TSMSG_warning_TSMSG_low
    // disk_TSMSG_". The trailing separator lets entries be joined end to end.
    m_collected.push_back(wxString::Format(wxS("%ld"), seconds) + kSeparator + type + kSeparator + text + kSeparator);
    if (m_mirror)
        m_mirror->Append(m_collected.back().utf8_string());
}

long Diagnostics::SecondsSinceStart()
{
    const std::time_t now = std::time(nullptr);
    // Every caller holds the collect lock, and that lock guards these plain fields.
    if (!m_started) {
        m_started = true;
        m_startSecond = now;
    }
    return static_cast<long>(now - m_startSecond);
}

std::vector<wxString> Diagnostics::CollectedMessages() const
{
    std::lock_guard<std::recursive_mutex> guard(m_collectLock);
    return m_collected;
}

// A send also starts the clock, like the first collected message does.
wxString Diagnostics::TakeCollectedText()
{
    std::lock_guard<std::recursive_mutex> guard(m_collectLock);
    SecondsSinceStart();
    wxString joined;
    // Each entry already ends in the separator, so nothing is put between entries.
    for (const wxString& entry : m_collected)
        joined += entry;
    m_collected.clear();
    if (m_mirror)
        m_mirror->Clear();
    return joined;
}

void Diagnostics::ClearCollected()
{
    std::lock_guard<std::recursive_mutex> guard(m_collectLock);
    m_collected.clear();
    if (m_mirror)
        m_mirror->Clear();
}

int Diagnostics::MirrorCollected()
{
    std::lock_guard<std::recursive_mutex> guard(m_collectLock);
    if (m_mirror)
        return m_mirror->Fd();
    // The new mirror is filled with the entries collected so far before it is installed. If Open
    // fails, m_mirror stays empty, -1 is returned, and a later call tries again.
    auto mirror = std::make_unique<MessageMirror>();
    if (!mirror->Open())
        return -1;
    for (const wxString& entry : m_collected)
        mirror->Append(entry.utf8_string());
    m_mirror = std::move(mirror);
    return m_mirror->Fd();
}

void Diagnostics::AdoptCollectedText(const wxString& joined)
{
    // An empty text adds no entry at all.
    if (joined.empty())
        return;
    std::lock_guard<std::recursive_mutex> guard(m_collectLock);
    SecondsSinceStart();
    m_collected.push_back(joined);
    if (m_mirror)
        m_mirror->Append(joined.utf8_string());
}

std::unique_lock<std::recursive_mutex> Diagnostics::LockCollected() const
{
    return std::unique_lock<std::recursive_mutex>(m_collectLock);
}

wxString Diagnostics::DebugLogPath()
{
    const wxString folder = XdgPaths::StateFolder();
    // An empty state folder gives an empty path, which OpenDebugLog treats as a failed open.
    if (folder.empty())
        return wxString();
    return folder + wxS("tsdebug.txt");
}

void Diagnostics::CloseDebugLog()
{
    std::lock_guard<std::recursive_mutex> guard(m_logLock);
    if (m_logFd >= 0)
        close(m_logFd);
    m_logFd = -1;
    m_logAttempted = false;
}

void Diagnostics::WriteDebugLogLine(const wxString& type, const wxString& text)
{
    // The switch is an atomic read taken outside the log lock, so a message collected while
    // logging is off takes no lock.
    if (!m_debugLog)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_logLock);
    if (!OpenDebugLog())
        return;
    const wxString line = type + text + wxS("\n");
    const std::string bytes = line.utf8_string();
    FileDescriptor::WriteAll(m_logFd, bytes.data(), bytes.size());
}

// One attempt per run: when the log cannot be opened it stays closed.
bool Diagnostics::OpenDebugLog()
{
    if (m_logAttempted)
        return m_logFd >= 0;
    m_logAttempted = true;
    const wxString path = DebugLogPath();
    if (path.empty())
        return false;
    // O_TRUNC empties the log at each open, so every run, or every reopen after CloseDebugLog,
    // starts a fresh file. O_CLOEXEC keeps the descriptor out of programs started with exec.
    const int fd = open(path.utf8_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // An existing file keeps its old mode through O_CREAT; the log is private.
    if (fchmod(fd, 0600) != 0) {
        close(fd);
        return false;
    }
    m_logFd = fd;
    return true;
}
