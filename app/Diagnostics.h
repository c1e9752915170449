#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

// The one reporting path of the program. Without a debugger a report is
// collected in memory (and written to the debug log when that is on); with a
// debugger attached errors and warnings ask whether to break.
void ReportError(bool condition, const wxString& text);
void ReportWarning(const wxString& text);
void ReportInfo(const wxString& text);
void CollectMessage(const wxString& type, const wxString& text);

class Diagnostics {
public:
    static Diagnostics& Instance();

    // "-d": write every collected message to the debug log as well.
    void SetDebugLog(bool on);
    bool DebugLogOn() const;

    // "-r" turns this off: no restart after a crash.
    void SetRestart(bool on);
    bool RestartOn() const;

    // Asked, with a debugger attached, whether to break (true = break).
    using DebugPrompt = std::function<bool(const wxString& caption, const wxString& text)>;
    void SetDebugPrompt(DebugPrompt prompt);

    // The collected entries, oldest first ("<secs>_TSMSG_<type>_TSMSG_<text>_TSMSG_").
    std::vector<wxString> CollectedMessages() const;
    // Joins and clears the collected entries (used by the report sender).
    wxString TakeCollectedText();
    void ClearCollected();

    // Full path of the debug log ("tsdebug.txt" in the state folder).
    static wxString DebugLogPath();
};
