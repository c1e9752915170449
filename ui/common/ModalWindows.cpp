/*
 * Records each modal dialog the hook sees on Enter and drops it on Exit, and pairs that list with
 * OpenDialogs to close the innermost.
 */
#include "ui/common/ModalWindows.h"

#include "ui/common/OpenDialogs.h"

#include <algorithm>

ModalWindows::ModalWindows()
{
    Register();
}

ModalWindows::~ModalWindows()
{
    Unregister();
}

int ModalWindows::Enter(wxDialog* dialog)
{
    m_shown.emplace_back(dialog);
    // wxID_NONE lets the dialog be shown as usual; the hook only watches.
    return wxID_NONE;
}

void ModalWindows::Exit(wxDialog* dialog)
{
    const auto found = std::find_if(
        m_shown.begin(), m_shown.end(), [dialog](const wxWeakRef<wxDialog>& shown) { return shown == dialog; });
    if (found != m_shown.end())
        m_shown.erase(found);
}

void ModalWindows::ForgetClosed()
{
    m_shown.erase(std::remove_if(m_shown.begin(), m_shown.end(),
                      [](const wxWeakRef<wxDialog>& shown) { return !shown || !shown->IsModal(); }),
        m_shown.end());
}

bool ModalWindows::AnyShown()
{
    ForgetClosed();
    return !m_shown.empty() || OpenDialogs::Count() > 0;
}

void ModalWindows::CloseInnermost()
{
    ForgetClosed();
    // A dialog also registered in OpenDialogs came through DialogSeam, whose native boxes EndModal
    // cannot end, so those go to CloseAll instead.
    if (!m_shown.empty() && !OpenDialogs::Contains(m_shown.back().get())) {
        m_shown.back()->EndModal(wxID_CANCEL);
        return;
    }
    OpenDialogs::CloseAll();
}
