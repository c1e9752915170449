#pragma once

#include "ui/app/IdleWatcher.h"
#include "ui/common/ModalWindows.h"

#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>

class App;
class ScreenSaverSignals;

// The lock: on the Lock command, after a time without input, and when the
// session locks or the machine goes to sleep. A lock closes every window and
// box of the vault, cancels the service requests, wipes every copy of the
// vault, its key and the master password the program holds, and shows the
// open window again for the same email and location with the password field
// empty. Unlocking is opening again. A lock while an open runs (before any
// vault is shown too) cancels that open; the open window then shows the
// email and location that open was given.
class VaultLock {
public:
    // The property that tells the next open window it follows a lock.
    static const wxString LockedKey;  // "locked"
    // The settings key of the idle time, in minutes (0 for never).
    static const wxString IdleMinutesKey;  // "autolockminutes"
    static constexpr int DefaultIdleMinutes = 15;

    // Made once the main window exists; reads the idle time chosen before.
    explicit VaultLock(App& app);
    ~VaultLock();
    VaultLock(const VaultLock&) = delete;
    VaultLock& operator=(const VaultLock&) = delete;

    // Locks when a vault is shown or an open runs. While boxes, dialogs or
    // file choosers are still closing the lock waits for them (Locking() is
    // true) and then completes.
    void Lock();
    bool Locking() const { return m_locking; }
    bool VaultShown() const;
    // The open window's OpenInProgress::OpenRunning.
    bool OpenRunning() const;

    // For opening another vault: wipes the vault shown now, its window
    // copies, its key and our copy on the clipboard. What the open in
    // progress holds (its key, its encrypted copy) stays.
    void ForgetShownVault();
    // Everything a lock wipes, without closing or showing windows; for the
    // end of the process.
    void WipeAll();

    // View, Lock After Idle: the menu id of the choice made. Saved in the
    // settings store.
    void ChooseIdle(int menuId);
    int IdleMinutes() const { return m_idleMinutes; }
    // Signals of the session's lock listened to so far (they connect in the
    // background).
    int SessionSubscriptions() const;

    // The idle time in finer steps than the menu's, for tests; not saved.
    void SetIdleLimit(std::chrono::milliseconds limit) { m_idle.SetLimit(limit); }

private:
    void OnIdle();
    void OnSessionLocked();
    void OnDialogsClosing(wxTimerEvent& event);
    void Complete();
    void CloseVaultWindows();
    void RememberCancelledOpen();
    void WipeSecrets();
    void ShowOpenWindow();
    void ApplyIdleMinutes(int minutes);

    App& m_app;
    IdleWatcher m_idle;
    std::unique_ptr<ScreenSaverSignals> m_sessionSignals;
    ModalWindows m_modalWindows;
    wxTimer m_dialogsClosing;
    bool m_locking = false;
    int m_idleMinutes = DefaultIdleMinutes;
};
