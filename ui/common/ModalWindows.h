#pragma once

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include <vector>

// Every modal window of the program while it is up, so that the lock can
// close them all before it destroys the windows they belong to: the boxes and
// dialogs shown through DialogSeam (OpenDialogs), and the dialogs the toolkit
// shows by itself, such as the native file chooser behind a file picker's
// browse button. While it exists it sees each modal dialog as it is shown
// (a wxModalDialogHook that answers none); call on the GUI thread.
class ModalWindows : public wxModalDialogHook {
public:
    ModalWindows();
    ~ModalWindows() override;
    ModalWindows(const ModalWindows&) = delete;
    ModalWindows& operator=(const ModalWindows&) = delete;

    // True while any of them is still up.
    bool AnyShown();
    // Asks the innermost to close, as if cancelled: a toolkit's dialog by
    // ending its modal loop, the seam's as OpenDialogs::CloseAll does. Only
    // the innermost loop can end, and only once this returns to it; call
    // again until none is shown.
    void CloseInnermost();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    // Drops the dialogs that are gone or no longer in a modal loop (another
    // hook answered them before they were shown).
    void ForgetClosed();

    std::vector<wxWeakRef<wxDialog>> m_shown;
};
