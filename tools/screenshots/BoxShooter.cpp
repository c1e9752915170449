#include "tools/screenshots/BoxShooter.h"

#include <wx/dialog.h>
#include <wx/display.h>

#include <dlfcn.h>

namespace {

// A native GTK message box runs its own loop, which wxDialog::EndModal does
// not end; it is answered the way its own OK button answers it.
void PressOk(wxDialog* dialog)
{
    using Response = void (*)(void*, int);
    const auto respond = reinterpret_cast<Response>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    constexpr int GtkResponseOk = -5;
    if (respond && dialog->GetHandle())
        respond(dialog->GetHandle(), GtkResponseOk);
    else
        dialog->EndModal(wxID_OK);
}

}  // namespace

BoxShooter::BoxShooter(Shoot shoot) : m_shoot(std::move(shoot))
{
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        m_shoot(wxDisplay(static_cast<unsigned int>(0)).GetGeometry(), m_name);
        m_name.clear();
        PressOk(m_dialog);
    });
    Register();
}

BoxShooter::~BoxShooter()
{
    Unregister();
}

int BoxShooter::Enter(wxDialog* dialog)
{
    if (!m_name.empty()) {
        m_dialog = dialog;
        m_timer.StartOnce(800);
    }
    return wxID_NONE;
}
