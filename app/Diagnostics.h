#pragma once

#include <wx/string.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The one reporting path of the program. Without a debugger a report is
// collected in memory (and written to the debug log when that is on); with a
// debugger attached errors and warnings ask whether to break.
void ReportError(bool condition, const wxString& text);
void ReportWarning(const wxString& text);
void ReportInfo(const wxString& text);
void CollectMessage(const wxString& type, const wxString& text);

class MessageMirror;

class Diagnostics {
public:
    static Diagnostics& Instance();

    // "-d": write every collected message to the debug log as well.
    void SetDebugLog(bool on);
    bool DebugLogOn() const;

    // "-r" turns this off: no restart after a crash.
    void SetRestart(bool on);
    bool RestartOn() const;
    // The switch itself, for the crash handler, which may only read atomics.
    const std::atomic<bool>& RestartSwitch() const { return m_restart; }

    // Asked, with a debugger attached, whether to break (true = break).
    using DebugPrompt = std::function<bool(const wxString& caption, const wxString& text)>;
    void SetDebugPrompt(DebugPrompt prompt);

    // Tells whether a debugger is attached; the default asks the platform.
    // An empty probe restores the default.
    using DebuggerProbe = std::function<bool()>;
    void SetDebuggerProbe(DebuggerProbe probe);
    bool DebuggerAttached() const;

    // The collected entries, oldest first ("<secs>_TSMSG_<type>_TSMSG_<text>_TSMSG_").
    std::vector<wxString> CollectedMessages() const;
    // Joins and clears the collected entries (used by the report sender).
    wxString TakeCollectedText();
    void ClearCollected();

    // From now on every collected entry is also kept in a memory file that
    // the crash handler can hand over as it is. Returns its descriptor (the
    // same on every call), or -1 when it cannot be made.
    int MirrorCollected();
    // Takes over the joined entries of another process (the crashed one) as
    // one entry, unchanged.
    void AdoptCollectedText(const wxString& joined);

    // Held by the report sender for the whole send; reentrant, so a report
    // made during the send is collected after the list was emptied.
    std::unique_lock<std::recursive_mutex> LockCollected() const;

    // Full path of the debug log ("tsdebug.txt" in the state folder).
    static wxString DebugLogPath();
    // Closes the debug log; the next message written while the switch is on
    // opens (and truncates) it again.
    void CloseDebugLog();

    // The steps behind ReportError, ReportWarning, ReportInfo and
    // CollectMessage, each under its own lock.
    void Error(bool condition, const wxString& text);
    void Warning(const wxString& text);
    void Info(const wxString& text);
    void Collect(const wxString& type, const wxString& text);

private:
    Diagnostics() = default;

    void AskToBreak(const wxString& caption, const wxString& text);
    bool DebugPromptInstalled() const;
    long SecondsSinceStart();
    void WriteDebugLogLine(const wxString& type, const wxString& text);
    bool OpenDebugLog();

    std::atomic<bool> m_debugLog{false};
    std::atomic<bool> m_restart{true};

    mutable std::mutex m_hooksLock;
    DebugPrompt m_debugPrompt;
    DebuggerProbe m_debuggerProbe;

    std::recursive_mutex m_errorLock;
    std::recursive_mutex m_warningLock;

    mutable std::recursive_mutex m_collectLock;
    std::vector<wxString> m_collected;
    std::unique_ptr<MessageMirror> m_mirror;
    bool m_started = false;
    std::time_t m_startSecond = 0;

    std::recursive_mutex m_logLock;
    int m_logFd = -1;
    bool m_logAttempted = false;
};
