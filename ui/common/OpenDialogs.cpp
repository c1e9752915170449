#include "ui/common/OpenDialogs.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#ifdef __WXGTK__
#include <glib-object.h>
#endif

#include <algorithm>
#include <vector>

namespace {

std::vector<wxDialog*>& Shown()
{
    static std::vector<wxDialog*> dialogs;
    return dialogs;
}

// wxGTK shows a message box as a native GTK dialog in a loop of its own,
// which EndModal does not reach; the dialog's "response" signal ends it.
bool CloseNativeBox(wxDialog* dialog)
{
#ifdef __WXGTK__
    if (!dynamic_cast<wxMessageDialog*>(dialog))
        return false;
    if (void* widget = dialog->GetHandle()) {
        constexpr int GtkResponseCancel = -6;
        g_signal_emit_by_name(widget, "response", GtkResponseCancel);
    }
    return true;
#else
    (void)dialog;
    return false;
#endif
}

}  // namespace

OpenDialogs::Scope::Scope(wxDialog* dialog) : m_dialog(dialog)
{
    Shown().push_back(dialog);
}

OpenDialogs::Scope::~Scope()
{
    auto& shown = Shown();
    shown.erase(std::remove(shown.begin(), shown.end(), m_dialog), shown.end());
}

size_t OpenDialogs::Count()
{
    return Shown().size();
}

bool OpenDialogs::Contains(const wxDialog* dialog)
{
    const auto& shown = Shown();
    return std::find(shown.begin(), shown.end(), dialog) != shown.end();
}

void OpenDialogs::CloseAll()
{
    for (wxDialog* dialog : Shown()) {
        if (CloseNativeBox(dialog))
            continue;
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
}
