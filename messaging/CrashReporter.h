#pragma once

#include "platform/CrashHandler.h"

#include <wx/string.h>

class Properties;

// The program's side of a crash. At start-up InstallHandler puts the crash
// handler in place. After a crash the handler starts the program again with a
// hand-over command line (IsInvocation); Run then tells the user, restarts the
// program once with "-r" unless the crashed run had "-r" itself, sends the
// messages the crashed run collected, and ends.
class CrashReporter {
public:
    // Crash reports go to ReportPath(); the version comes from the property
    // "TessarinVersion". A failure is reported and the program runs on
    // without the handler.
    static bool InstallHandler(const Properties& properties);

    // "ts.dmp" in the private state folder; empty when there is none.
    static wxString ReportPath();

    static bool IsInvocation(int argc, char** argv);

    CrashReporter(int argc, char** argv);

    // Needs "URLPrefix2" (and, when known, "TessarinAppName" and
    // "TessarinVersion") in properties for the report to the service. Exits
    // with 0, or with 2 when the command line was not a valid hand-over.
    [[noreturn]] void Run(const Properties& properties);

private:
    void TakeOverMessages();
    bool Restart() const;

    CrashHandler::Handoff m_handoff;
    bool m_valid = false;
};
