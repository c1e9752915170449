#include "ui/common/DialogSeam.h"

#include "ui/common/OpenDialogs.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

int DialogSeam::ShowMessage(
    const wxString& caption, const wxString& text, MessageIcon icon, long buttons, wxWindow* parent)
{
    wxMessageDialog box(parent, text, caption, buttons | IconStyle(icon) | wxCENTRE);
    const OpenDialogs::Scope shown(&box);
    return box.ShowModal();
}

int DialogSeam::ShowModal(wxDialog& dialog)
{
    const OpenDialogs::Scope shown(&dialog);
    return dialog.ShowModal();
}

void DialogSeam::InstallMessageBoxHandler()
{
    MessageBoxSeam::SetHandler(
        [](const wxString& caption, const wxString& text, MessageIcon icon) { ShowMessage(caption, text, icon); });
}

// wxMessageDialog picks an icon itself when the style names none; a box
// without an icon has to ask for wxICON_NONE.
long DialogSeam::IconStyle(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return wxICON_ERROR;
    case MessageIcon::Warning:
        return wxICON_WARNING;
    case MessageIcon::Information:
        return wxICON_INFORMATION;
    case MessageIcon::None:
        break;
    }
    return wxICON_NONE;
}

MessageIcon DialogSeam::IconOf(long style)
{
    if (style & wxICON_ERROR)
        return MessageIcon::Error;
    if (style & wxICON_WARNING)
        return MessageIcon::Warning;
    if (style & wxICON_INFORMATION)
        return MessageIcon::Information;
    return MessageIcon::None;
}
