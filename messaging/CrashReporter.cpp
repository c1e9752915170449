/*
 * Runs both sides of a crash. At start-up it hands the crash handler a report path, the version, a
 * descriptor mirroring the collected messages and the restart switch. In the reporter process it
 * parses the hand-over command line, reads and adopts the crashed run's messages, tells the user,
 * maybe restarts the program, then sends the messages and exits.
 */
#include "messaging/CrashReporter.h"

#include "app/Diagnostics.h"
#include "app/MessageBoxSeam.h"
#include "app/Properties.h"
#include "messaging/DiagnosticsSender.h"
#include "platform/MessageMirror.h"
#include "platform/XdgPaths.h"

#include <wx/intl.h>

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Passed to posix_spawn so the restarted program gets this process's environment.
extern char** environ;

namespace {

const wxString InternalErrorCaption = wxS("An Internal Error Occurred");
const wxString RestartText = wxS("We are sorry, an internal error occurred.\nClick OK to restart Tessarin.");
const wxString RestartFailedText = wxS("We are sorry, Tessarin could not be restarted.");
const wxString CloseText = wxS("We are sorry, an internal error occurred.\nClick OK to close Tessarin Fobbet.");

// Caption and text are translated when shown, not when the constants are built.
void ShowBox(const wxString& text)
{
    MessageBoxSeam::Show(wxGetTranslation(InternalErrorCaption), wxGetTranslation(text), MessageIcon::Error);
}

std::string OwnProgram()
{
    char path[4096];
    // readlink does not add a terminator, so one byte is kept spare and the returned length builds
    // the string; a failure or empty result gives an empty path, which makes Restart return false.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    return std::string(path, static_cast<size_t>(length));
}

}  // namespace

bool CrashReporter::InstallHandler(const Properties& properties)
{
    const wxString reportPath = ReportPath();
    // Without a state folder there is nowhere to write the report, so the handler is not
    // installed.
    if (reportPath.empty()) {
        ReportError(false, wxS("CrashReporter::InstallHandler() : no state folder for the crash report"));
        return false;
    }
    Diagnostics& diagnostics = Diagnostics::Instance();
    CrashHandler::Setup setup;
    setup.reportPath = reportPath.utf8_string();
    setup.version = properties.GetString(wxS("TessarinVersion"), wxS("unknown")).utf8_string();
    // The collected messages are mirrored to a descriptor here, in the running program, so the
    // later reporter process can read them.
    setup.messagesFd = diagnostics.MirrorCollected();
    setup.restart = &diagnostics.RestartSwitch();
    std::string error;
    if (!CrashHandler::Install(setup, error)) {
        ReportError(false, wxS("CrashReporter::InstallHandler() : ") + wxString::FromUTF8(error.c_str()));
        return false;
    }
    return true;
}

wxString CrashReporter::ReportPath()
{
    const wxString folder = XdgPaths::StateFolder();
    return folder.empty() ? wxString() : folder + wxS("ts.dmp");
}

bool CrashReporter::IsInvocation(int argc, char** argv)
{
    return CrashHandler::IsReporterInvocation(argc, argv);
}

CrashReporter::CrashReporter(int argc, char** argv)
{
    // A command line that is not a valid hand-over leaves m_valid false, and Run then exits with
    // 2.
    m_valid = CrashHandler::ParseHandoff(argc, argv, m_handoff);
}

void CrashReporter::Run(const Properties& properties)
{
    if (!m_valid) {
        std::fputs("This is the program's crash reporter; it is started only after a crash.\n", stderr);
        // _Exit skips static destructors and atexit handlers.
        std::_Exit(2);
    }
    TakeOverMessages();
    // When the crashed run was itself a restart, the user is only told that the program will
    // close, so a run that crashes again does not loop.
    if (!m_handoff.restart) {
        ShowBox(CloseText);
    } else {
        ShowBox(RestartText);
        if (!Restart())
            ShowBox(RestartFailedText);
    }
    // Reached on every path, including a failed restart; it never returns.
    SendMessagesAndExit(properties);
}

// The descriptor is closed before the restart, so the new instance does not
// inherit the crashed run's messages.
void CrashReporter::TakeOverMessages()
{
    // A negative descriptor means the crashed run had no mirror to read.
    if (m_handoff.messagesFd < 0)
        return;
    const std::string joined = MessageMirror::ReadAll(m_handoff.messagesFd);
    close(m_handoff.messagesFd);
    // Adopted so that SendMessagesAndExit finds them as this process's own collected messages.
    Diagnostics::Instance().AdoptCollectedText(wxString::FromUTF8(joined.data(), joined.size()));
}

// A new, independent process in a session of its own, with the default
// signal handling and nothing blocked, whatever the reporter inherited.
bool CrashReporter::Restart() const
{
    const std::string program = OwnProgram();
    if (program.empty())
        return false;
    posix_spawnattr_t attributes;
    // No spawn is tried if the attributes cannot be set up.
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // The mask and default-signal settings above only take effect because their flags are set
    // here; SETSID puts the child in a new session.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    // "-r" marks the new run as a restart, which Run checks on the next crash.
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-r"), nullptr};
    pid_t child = -1;
    // The child's id is not kept or waited on; only posix_spawn's own result decides success.
    const int result = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return result == 0;
}
