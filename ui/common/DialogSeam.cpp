#include "ui/common/DialogSeam.h"

#include "ui/common/Accessible.h"
#include "ui/common/OpenDialogs.h"
#include "ui/common/WindowStacking.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include <utility>

namespace {

std::function<wxWindow*()>& ParentChooser()
{
    static std::function<wxWindow*()> chooser;
    return chooser;
}

}  // namespace

int DialogSeam::ShowMessage(
    const wxString& caption, const wxString& text, MessageIcon icon, long buttons, wxWindow* parent)
{
    if (!parent && ParentChooser())
        parent = ParentChooser()();
    Accessible::NameMessageBoxesByCaption();
    wxMessageDialog box(parent, text, caption, buttons | IconStyle(icon) | wxCENTRE);
    const OpenDialogs::Scope shown(&box);
    // The window may be gone when the box is answered (a lock closes the
    // windows); the box then has no parent left to leave.
    const wxWeakRef<wxWindow> asking(parent);
    const int answer = box.ShowModal();
    if (!asking)
        box.SetParent(nullptr);
    WindowStacking::FocusField(asking);
    return answer;
}

int DialogSeam::ShowModal(wxDialog& dialog)
{
    const OpenDialogs::Scope shown(&dialog);
    const wxWeakRef<wxWindow> asking(dialog.GetParent());
    const int answer = dialog.ShowModal();
    WindowStacking::FocusField(asking);
    return answer;
}

void DialogSeam::SetParentChooser(std::function<wxWindow*()> chooser)
{
    ParentChooser() = std::move(chooser);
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
