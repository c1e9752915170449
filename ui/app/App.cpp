/*
 * Sets up and tears down the wxWidgets application. OnInit fills the shared properties, hands a
 * crash invocation to CrashReporter, loads settings, creates ThreadSend and lets wxApp parse the
 * command line, then builds the main frame and the vault lock. Child windows (open, feedback,
 * export, progress) live in member slots and are kept on m_windowStack, where only the top window
 * is enabled, so each one acts as a modal layer over the main frame. The progress window is shared
 * by holders and closes when the last holder releases it. OnExit and EndProcess both wipe the
 * vault and clear a clipboard copy that is still held.
 */
#include "ui/app/App.h"

#include "ui/app/CommandLine.h"
#include "ui/app/VaultLock.h"

#include "app/BrowserInfo.h"
#include "app/Diagnostics.h"
#include "app/OpenHandOver.h"
#include "app/OsInfo.h"
#include "app/ServiceUrl.h"
#include "app/SettingsStore.h"
#include "app/UsageCookie.h"
#include "messaging/CrashReporter.h"
#include "messaging/ReplyTargets.h"
#include "messaging/ThreadSend.h"
#include "messaging/wxEVENT.h"
#include "ui/common/DialogSeam.h"
#include "ui/common/Icons.h"
#include "ui/common/WindowStacking.h"
#include "ui/export/Frameexport.h"
#include "ui/feedback/Framefeedback.h"
#include "ui/main/Frame.h"
#include "ui/main/SecretClipboard.h"
#include "ui/progress/Frameprogress.h"

#include <wx/clipbrd.h>
#include <wx/cmdline.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

const wxString App::AppName = wxS("fobbet");
const wxString App::Version = wxS("1.70.1");

namespace {

const wxChar UsageCookieFile[] = wxS("tessarinfobbet.id");
constexpr std::chrono::seconds ClipboardLife(120);

}  // namespace

App& TheApp()
{
    // Valid only while the wx application object is an App, because the cast is not checked.
    return *static_cast<App*>(wxApp::GetInstance());
}

App::App() = default;

// Normally OnExit has released everything; after a start-up that stopped
// early (help, a bad command line) it has not run, and the members' own
// destructors join the worker threads.
App::~App() = default;

bool App::OnInit()
{
    // Every window slot and both stacks start empty, and child windows are created only on demand.
    frame = nullptr;
    frameprogress = nullptr;
    framefeedback = nullptr;
    frameexport = nullptr;
    frameopen = nullptr;
    threadSend.reset();
    m_windowStack.clear();
    m_progressHolders.clear();

    properties.SetString(wxS("TessarinAppName"), AppName);
    properties.SetString(wxS("TessarinVersion"), Version);

    DialogSeam::InstallMessageBoxHandler();
    // Dialogs shown through DialogSeam get the window chosen by AskingWindow as their parent.
    DialogSeam::SetParentChooser([this] { return AskingWindow(); });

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

    // Messages posted with EventId arrive in Events, and OnExit unbinds the same handler.
    Bind(wxEVT_MESSAGE, &App::Events, this, EventId);

    clipboardTimer = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &App::OnClipboardTimer, this, clipboardTimer->GetId());

    threadSend = std::make_unique<ThreadSend>(properties);

    properties.SetString(wxS("URLPrefix2"), ServiceBaseUrl());
    UpdateUsageCookie(UsageCookieFile, properties);

    // wxApp::OnInit parses the command line through OnInitCmdLine and OnCmdLineParsed. It returns
    // false for help or a bad command line, and then no window is made.
    if (!wxApp::OnInit())
        return false;

    SetWindowFactory(
        ChildWindow::Export, [](const wxEVENT& request, wxWindow* parent) { return new Frameexport(request, parent); });
    SetWindowFactory(ChildWindow::Feedback,
        [](const wxEVENT& request, wxWindow* parent) { return new Framefeedback(request, parent); });
    CreateMainWindow();
    vaultLock = std::make_unique<VaultLock>(*this);
    // The main frame is already shown and vaultLock already exists when the open command is
    // delivered.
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
    // The window manager maps the main window while the open window is built.
    WindowStacking::SendRequests();
}

int App::OnExit()
{
    // Unbinding first stops messages from reaching Events while the members below are torn down.
    Unbind(wxEVT_MESSAGE, &App::Events, this, EventId);
    // The vault is wiped before the clipboard is cleared and before the helper objects are
    // released.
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
    DialogSeam::SetParentChooser(nullptr);
    wxApp::OnExit();
    return 0;
}

void App::OnInitCmdLine(wxCmdLineParser& parser)
{
    CommandLine::Describe(parser);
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
    // A non-null slot means the window already exists. It is presented again, and nullptr tells
    // the caller that no new window was made.
    if (slot) {
        // The window may be buried under the main window: bring it back, and
        // whatever covers it on the stack with it.
        WindowStacking::Present(slot);
        if (!m_windowStack.empty() && m_windowStack.back() != slot)
            WindowStacking::Present(m_windowStack.back());
        return nullptr;
    }
    const auto factory = m_factories.find(kind);
    // A missing or empty factory gives nullptr and leaves slot unchanged.
    if (factory == m_factories.end() || !factory->second)
        return nullptr;
    // The main frame is the parent, and ShowChildWindow puts the new window on the window stack.
    slot = factory->second(request, frame);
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

void App::CloseOpenWindow(OpenOutcome outcome)
{
    OpenHandOver handOver(properties);
    // The hand-over is committed only when the vault was shown; on success the status bar shows
    // the email and the data commands are enabled. Any other outcome, or a failed commit, discards
    // it.
    if (outcome == OpenOutcome::VaultShown && handOver.Commit()) {
        if (frame) {
            frame->SetStatusText(properties.GetString(OpenHandOver::EmailKey, NO_DEFAULT), 0);
            frame->EnableDataCommands(true);
        }
    } else {
        handOver.Discard();
    }
    if (frameopen) {
        CloseChildWindow(frameopen);
        frameopen = nullptr;
    }
    RaiseMainWindow();
}

void App::ShowProgressWindow(const void* holder)
{
    // Each holder counts once however often it asks. A repeated request still brings the window
    // back to the top of the stack.
    if (std::find(m_progressHolders.begin(), m_progressHolders.end(), holder) == m_progressHolders.end())
        m_progressHolders.push_back(holder);
    if (frameprogress) {
        PushWindow(frameprogress);
        return;
    }
    frameprogress = new Frameprogress(AskingWindow());
    ShowChildWindow(frameprogress);
}

void App::CloseProgressWindow(const void* holder)
{
    m_progressHolders.erase(
        std::remove(m_progressHolders.begin(), m_progressHolders.end(), holder), m_progressHolders.end());
    // The window closes only when the last holder has released it: with holders A and B, releasing
    // A leaves it open and releasing B closes it.
    if (!frameprogress || !m_progressHolders.empty())
        return;
    // The slot is cleared before closing, so a nested call made while closing sees no progress
    // window.
    wxFrame* const progress = frameprogress;
    frameprogress = nullptr;
    CloseChildWindow(progress);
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
    WindowStacking::ShowOver(window, frame);
}

void App::CloseChildWindow(wxFrame* window)
{
    ReplyTargets::Forget(window);
    window->Hide();
    PopWindow(window);
    window->Destroy();
    // A window that still holds the progress window releases its hold when it closes.
    if (std::find(m_progressHolders.begin(), m_progressHolders.end(), window) != m_progressHolders.end())
        CloseProgressWindow(window);
}

void App::PushWindow(wxWindow* window)
{
    // Only the top window stays enabled, so the one below is disabled. Removing the window before
    // pushing it moves an existing entry to the top instead of listing it twice.
    if (!m_windowStack.empty())
        m_windowStack.back()->Disable();
    m_windowStack.erase(std::remove(m_windowStack.begin(), m_windowStack.end(), window), m_windowStack.end());
    m_windowStack.push_back(window);
    window->Enable();
    // Raising a hidden window would show it (GTK presents it) before its time.
    WindowStacking::Present(window);
}

void App::PopWindow(wxWindow* window)
{
    // A window that is not on top is removed without touching its enabled state. After the
    // removal, the new top is enabled and presented.
    if (!m_windowStack.empty() && m_windowStack.back() == window)
        window->Disable();
    m_windowStack.erase(std::remove(m_windowStack.begin(), m_windowStack.end(), window), m_windowStack.end());
    if (m_windowStack.empty())
        return;
    m_windowStack.back()->Enable();
    WindowStacking::Present(m_windowStack.back());
}

void App::RaiseMainWindow()
{
    if (frame)
        WindowStacking::Present(frame);
}

wxWindow* App::AskingWindow() const
{
    // The focused top-level window wins unless it is the progress window or hidden. Otherwise the
    // topmost stacked window other than the progress window is used, and the main frame comes
    // last.
    const wxWindow* focused = wxWindow::FindFocus();
    wxWindow* active = focused ? wxGetTopLevelParent(const_cast<wxWindow*>(focused)) : nullptr;
    if (active && active != frameprogress && active->IsShown())
        return active;
    for (auto window = m_windowStack.rbegin(); window != m_windowStack.rend(); ++window) {
        if (*window != frameprogress)
            return *window;
    }
    return frame;
}

void App::Events(wxEVENT& message)
{
    const wxString command = message.GetStringParam(wxS("cmd"));
    // "feedbackdone" is the only command handled; any other command is reported as an error, and
    // the application keeps running.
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
    if (std::chrono::steady_clock::now() < lastCopyTime + ClipboardLife)
        return;
    ClearClipboardIfOurs();
}

bool App::ClearClipboardIfOurs()
{
    // With nothing copied there is nothing to compare, so the clipboard is left alone.
    if (lastCopiedText.empty())
        return false;
    return SecretClipboard::ClearIfHolding(lastCopiedText);
}

void App::EndProcess()
{
    // Does the same wipe as OnExit, because TerminateProcess skips OnExit and every destructor.
    if (vaultLock)
        vaultLock->WipeAll();
    ClearClipboardIfOurs();
    TerminateProcess(0);
}

void App::TerminateProcess(int status)
{
    // _exit does not flush stdio, so all buffered output is written first.
    std::fflush(nullptr);
    _exit(status);
}
