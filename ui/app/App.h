#pragma once

#include "app/Properties.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/iconbndl.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class BrowserInfo;
class Frame;
class Frameprogress;
class OsInfo;
class SettingsStore;
class ThreadSend;
class VaultLock;
class wxCmdLineParser;
class wxEVENT;

// The application object: owns what lives for the whole process (properties,
// settings, the request pipeline, the clipboard timer, the probe records and
// one slot per top-level window), runs start-up and shutdown, and keeps the
// secondary windows in a stack of which only the top one takes input.
class App : public wxApp {
public:
    // Event ids the application and the windows receive messages under.
    static constexpr int EventId = 1;

    static const wxString AppName;  // "fobbet"
    static const wxString Version;  // "1.70.1"

    // The secondary windows made from a request message.
    enum class ChildWindow { Open, Export, Feedback };
    // Makes a window for the request (naming caller, event id and completion
    // command), floating on parent; the window is shown by App.
    using WindowFactory = std::function<wxFrame*(const wxEVENT& request, wxWindow* parent)>;

    App();
    ~App() override;

    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // Which window a show operation makes; without a factory it shows nothing.
    void SetWindowFactory(ChildWindow kind, WindowFactory factory);

    // How an open ended when its window closes.
    enum class OpenOutcome {
        NoVault,  // cancelled, closed or failed
        VaultShown,  // the main window parsed and shows the vault
    };

    void ShowOpenWindow(const wxEVENT& request);
    // With a shown vault, hands what the open staged over to "email" and
    // "keyhex" (the email to the status bar; a key enables the data
    // commands); without one, wipes it and leaves the open vault's values as
    // they were. Then closes the open window and raises the main window.
    void CloseOpenWindow(OpenOutcome outcome = OpenOutcome::NoVault);
    // The progress window is shared by the flows that wait: each shows it
    // for itself (holder: what the flow is known by, the window whose flow
    // waits) and closes it for itself. It closes when no holder is left; a
    // holder that comes later brings it back on top.
    void ShowProgressWindow(const void* holder);
    void CloseProgressWindow(const void* holder);
    void ShowFeedbackWindow(const wxEVENT& request);
    void ShowExportWindow(const wxEVENT& request);
    void CloseExportWindow();

    // Icon, centred, top of the stack, shown once the main window is on the
    // screen, focused.
    void ShowChildWindow(wxFrame* window);
    // Hidden, off the stack, destroyed; replies to it are dropped from now
    // on, and its hold on the progress window ends.
    void CloseChildWindow(wxFrame* window);
    void PushWindow(wxWindow* window);
    void PopWindow(wxWindow* window);
    const std::vector<wxWindow*>& WindowStack() const { return m_windowStack; }

    // Messages addressed to the application (event id 1).
    void Events(wxEVENT& message);

    // Clears the clipboard when it still holds lastCopiedText. True when it
    // was cleared.
    bool ClearClipboardIfOurs();

    // Close and Exit: wipes the vault as a lock does, clears our last copy
    // from the clipboard and ends the process at once, without running destructors or joining the worker
    // threads, which may be waiting on the network.
    void EndProcess();

    std::unique_ptr<OsInfo> osInfo;
    std::unique_ptr<BrowserInfo> browserInfo;
    std::unique_ptr<SettingsStore> settings;
    Frame* frame = nullptr;
    Frameprogress* frameprogress = nullptr;
    wxFrame* framefeedback = nullptr;
    wxFrame* frameexport = nullptr;
    wxFrame* frameopen = nullptr;
    std::unique_ptr<wxTimer> clipboardTimer;
    Properties properties;
    std::unique_ptr<ThreadSend> threadSend;
    std::unique_ptr<VaultLock> vaultLock;

    // The last text copied to the clipboard, and when, on the monotonic
    // clock: a wall clock set back must not keep it on the clipboard.
    wxString lastCopiedText;
    std::chrono::steady_clock::time_point lastCopyTime;

protected:
    // The last step of EndProcess; tests replace it to stay alive.
    virtual void TerminateProcess(int status);
    // Tests keep their own crash handling (the test runner's).
    virtual void InstallCrashHandler();

private:
    void OnClipboardTimer(wxTimerEvent& event);
    void CreateMainWindow();
    wxFrame* MakeChildWindow(ChildWindow kind, wxFrame*& slot, const wxEVENT& request);
    void RaiseMainWindow();
    // The window a box or dialog shown without a parent belongs to: the
    // active one of ours, else the top of the stack, else the main window.
    // Never the progress window, which only covers the window that works.
    wxWindow* AskingWindow() const;

    // "ICON_FRAME", drawn once for every window.
    wxIconBundle m_frameIcons;
    std::map<ChildWindow, WindowFactory> m_factories;
    std::vector<wxWindow*> m_windowStack;
    std::vector<const void*> m_progressHolders;
};

// The application object (wxTheApp as App).
App& TheApp();
