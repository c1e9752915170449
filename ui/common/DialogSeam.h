#pragma once

#include "app/MessageBoxSeam.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <functional>

class wxDialog;
class wxWindow;

// Every message box and modal dialog of the windows is shown through here.
// One place decides how a box looks, and tests answer all of them with a
// wxModalDialogHook, which sees each dialog (the native GTK boxes too) before
// it would be shown.
class DialogSeam {
public:
    // A message box with the given buttons (wxOK, wxYES_NO, wxCANCEL... as
    // for wxMessageDialog). Returns the id of the button pressed (wxID_OK,
    // wxID_YES...). Without a parent the box belongs to the window the
    // parent chooser names: a box without one would be given the main window,
    // and a window manager would lift the main window over the window the
    // user is working in. When the box closes, the focus goes back to the
    // parent's field that needs attention.
    static int ShowMessage(const wxString& caption, const wxString& text, MessageIcon icon, long buttons = wxOK,
        wxWindow* parent = nullptr);

    // Shows dialog modally; its ShowModal result. The focus then goes back as
    // after a box.
    static int ShowModal(wxDialog& dialog);

    // Names the window a box shown without a parent belongs to; none: the
    // toolkit's choice.
    static void SetParentChooser(std::function<wxWindow*()> chooser);

    // Shows the boxes the flows below the windows ask for (MessageBoxSeam)
    // as real message boxes. Call on the GUI thread, which is also where the
    // flows ask.
    static void InstallMessageBoxHandler();

    // The wxMessageDialog icon style of icon, and the icon a style shows.
    static long IconStyle(MessageIcon icon);
    static MessageIcon IconOf(long style);
};
