#include "ui/app/App.h"

#include "ui/app/VaultLock.h"

#include "app/BrowserInfo.h"
#include "app/Diagnostics.h"
#include "app/OsInfo.h"
#include "app/ServiceUrl.h"
#include "app/SettingsStore.h"
#include "app/UsageCookie.h"
#include "messaging/CrashReporter.h"
#include "messaging/ThreadSend.h"
#include "messaging/wxEVENT.h"
#include "ui/common/DialogSeam.h"
#include "ui/common/Icons.h"
#include "ui/export/Frameexport.h"
#include "ui/feedback/Framefeedback.h"
#include "ui/main/Frame.h"
#include "ui/progress/Frameprogress.h"

#include <wx/clipbrd.h>
#include <wx/cmdline.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

const wxString App::AppName = wxS("fobbet");
const wxString App::Version = wxS("1.70.1");

namespace {

const wxChar UsageCookieFile[] = wxS("tessarinfobbet.id");
constexpr int64_t ClipboardLifeSeconds = 120;

}  // namespace

App& TheApp()
{
    return *static_cast<App*>(wxApp::GetInstance());
}

App::App() = default;

// Normally OnExit has released everything; after a start-up that stopped
// early (help, a bad command line) it has not run, and the members' own
// destructors join the worker threads.
App::~App() = default;

bool App::OnInit()
{
    frame = nullptr;
    frameprogress = nullptr;
    framefeedback = nullptr;
    frameexport = nullptr;
    frameopen = nullptr;
    threadSend.reset();
    m_windowStack.clear();

    properties.SetString(wxS("TessarinAppName"), AppName);
    properties.SetString(wxS("TessarinVersion"), Version);

    DialogSeam::InstallMessageBoxHandler();

    // A fresh instance started by the crash handler only reports the crash.
    // It must not reach the toolkit's command-line parser, which would refuse
    // the hand-over arguments.
    if (CrashReporter::IsInvocation(argc, argv)) {
        properties.SetString(wxS("URLPrefix2"), ServiceBaseUrl());
        CrashReporter(argc, argv).Run(properties);
    }
    InstallCrashHandler();

    settings = std::make_unique<SettingsStore>();
    settings->LoadSettings();

    osInfo = std::make_unique<OsInfo>();
    browserInfo = std::make_unique<BrowserInfo>();

    m_frameIcons = Icons::FrameIcons();

    Bind(wxEVT_MESSAGE, &App::Events, this, EventId);

    clipboardTimer = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &App::OnClipboardTimer, this, clipboardTimer->GetId());

    threadSend = std::make_unique<ThreadSend>(properties);

    properties.SetString(wxS("URLPrefix2"), ServiceBaseUrl());
    UpdateUsageCookie(UsageCookieFile, properties);

    if (!wxApp::OnInit())
        return false;

    SetWindowFactory(ChildWindow::Export, [](const wxEVENT& request) { return new Frameexport(request); });
    SetWindowFactory(ChildWindow::Feedback, [](const wxEVENT& request) { return new Framefeedback(request); });
    CreateMainWindow();
    vaultLock = std::make_unique<VaultLock>(*this);
    frame->DeliverOpenCommand();
    return true;
}

void App::InstallCrashHandler()
{
    CrashReporter::InstallHandler(properties);
}

void App::CreateMainWindow()
{
    frame = new Frame();
    frame->SetIcons(m_frameIcons);
    frame->Maximize();
    frame->Show();
    SetTopWindow(frame);
}

int App::OnExit()
{
    Unbind(wxEVT_MESSAGE, &App::Events, this, EventId);
    if (vaultLock)
        vaultLock->WipeAll();
    vaultLock.reset();
    ClearClipboardIfOurs();
    if (clipboardTimer)
        Unbind(wxEVT_TIMER, &App::OnClipboardTimer, this, clipboardTimer->GetId());
    threadSend.reset();
    clipboardTimer.reset();
    osInfo.reset();
    browserInfo.reset();
    MessageBoxSeam::SetHandler(nullptr);
    wxApp::OnExit();
    return 0;
}

void App::OnInitCmdLine(wxCmdLineParser& parser)
{
    static const wxCmdLineEntryDesc entries[] = {
        {wxCMD_LINE_SWITCH, "h", "help", "displays help on the command line parameters", wxCMD_LINE_VAL_NONE,
            wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_SWITCH, "r", "dontrestart", "If we crash, dont restart", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, "d", "debug", "Writes tsdebug.txt for tessarin to examine an issue", wxCMD_LINE_VAL_NONE,
            0},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    parser.SetDesc(entries);
    parser.SetSwitchChars(wxS("-"));
}

// The toolkit's own switches (verbose, theme...) are not declared, so its
// handler, which asks for them, is not called.
bool App::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (parser.Found(wxS("d")))
        Diagnostics::Instance().SetDebugLog(true);
    if (parser.Found(wxS("r")))
        Diagnostics::Instance().SetRestart(false);
    return true;
}

void App::SetWindowFactory(ChildWindow kind, WindowFactory factory)
{
    m_factories[kind] = std::move(factory);
}

wxFrame* App::MakeChildWindow(ChildWindow kind, wxFrame*& slot, const wxEVENT& request)
{
    if (slot)
        return nullptr;
    const auto factory = m_factories.find(kind);
    if (factory == m_factories.end() || !factory->second)
        return nullptr;
    slot = factory->second(request);
    if (slot)
        ShowChildWindow(slot);
    return slot;
}

void App::ShowOpenWindow(const wxEVENT& request)
{
    MakeChildWindow(ChildWindow::Open, frameopen, request);
}

void App::ShowFeedbackWindow(const wxEVENT& request)
{
    MakeChildWindow(ChildWindow::Feedback, framefeedback, request);
}

void App::ShowExportWindow(const wxEVENT& request)
{
    MakeChildWindow(ChildWindow::Export, frameexport, request);
}

void App::CloseOpenWindow()
{
    if (properties.HasString(wxS("emailtemp"))) {
        const wxString email = properties.GetString(wxS("emailtemp"), NO_DEFAULT);
        if (!email.empty()) {
            properties.SetString(wxS("emailtemp"), wxString());
            properties.SetString(wxS("email"), email);
        }
        if (frame)
            frame->SetStatusText(email, 0);
    }
    if (properties.HasString(wxS("keyhextemp"))) {
        wxString key = properties.GetString(wxS("keyhextemp"), NO_DEFAULT);
        if (!key.empty()) {
            properties.SetString(wxS("keyhextemp"), wxString());
            properties.SetString(wxS("keyhex"), std::move(key));
            if (frame)
                frame->EnableDataCommands(true);
        }
    }
    if (frameopen) {
        CloseChildWindow(frameopen);
        frameopen = nullptr;
    }
    RaiseMainWindow();
}

void App::ShowProgressWindow()
{
    if (frameprogress)
        return;
    frameprogress = new Frameprogress();
    ShowChildWindow(frameprogress);
}

void App::CloseProgressWindow()
{
    if (!frameprogress)
        return;
    CloseChildWindow(frameprogress);
    frameprogress = nullptr;
}

void App::CloseExportWindow()
{
    if (frameexport) {
        CloseChildWindow(frameexport);
        frameexport = nullptr;
    }
    RaiseMainWindow();
}

void App::ShowChildWindow(wxFrame* window)
{
    window->SetIcons(m_frameIcons);
    window->Centre(wxBOTH);
    PushWindow(window);
    window->Show();
}

void App::CloseChildWindow(wxFrame* window)
{
    window->Hide();
    PopWindow(window);
    window->Destroy();
}

void App::PushWindow(wxWindow* window)
{
    if (!m_windowStack.empty())
        m_windowStack.back()->Disable();
    m_windowStack.erase(std::remove(m_windowStack.begin(), m_windowStack.end(), window), m_windowStack.end());
    m_windowStack.push_back(window);
    window->Enable();
    window->Raise();
}

void App::PopWindow(wxWindow* window)
{
    if (!m_windowStack.empty() && m_windowStack.back() == window)
        window->Disable();
    m_windowStack.erase(std::remove(m_windowStack.begin(), m_windowStack.end(), window), m_windowStack.end());
    if (m_windowStack.empty())
        return;
    m_windowStack.back()->Enable();
    m_windowStack.back()->Raise();
}

void App::RaiseMainWindow()
{
    if (frame)
        frame->Raise();
}

void App::Events(wxEVENT& message)
{
    const wxString command = message.GetStringParam(wxS("cmd"));
    if (command == wxS("feedbackdone")) {
        if (framefeedback) {
            CloseChildWindow(framefeedback);
            framefeedback = nullptr;
        }
        RaiseMainWindow();
        return;
    }
    ReportError(false, wxString::Format(wxS("App::Events() - invalid event received.  cmd=%s"), command));
}

// The timer is started (one-shot, 120 s) by each copy; a later copy restarts
// it, so a tick earlier than 120 s after the last copy finds nothing to do.
void App::OnClipboardTimer(wxTimerEvent&)
{
    if (static_cast<int64_t>(std::time(nullptr)) < lastCopyTime + ClipboardLifeSeconds)
        return;
    ClearClipboardIfOurs();
}

bool App::ClearClipboardIfOurs()
{
    if (lastCopiedText.empty())
        return false;
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return false;
    wxTextDataObject held;
    if (!wxTheClipboard->GetData(held) || held.GetText() != lastCopiedText)
        return false;
    wxTheClipboard->Clear();
    // Asking the X server again waits for it to have taken the clearing, which
    // must be done before the process may end.
    return !wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
}

void App::EndProcess()
{
    if (vaultLock)
        vaultLock->WipeAll();
    ClearClipboardIfOurs();
    TerminateProcess(0);
}

void App::TerminateProcess(int status)
{
    std::fflush(nullptr);
    _exit(status);
}
