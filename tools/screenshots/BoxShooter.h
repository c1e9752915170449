#pragma once

#include <wx/gdicmn.h>
#include <wx/modalhook.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <functional>

class wxDialog;

// Photographs the next modal box once it is drawn (the whole screen, so the
// window under it shows too) and answers it with OK. Boxes shown while no
// name is waiting are left alone. The box runs its own event loop, so the
// screenshot program's steps go on meanwhile: give it a few idle steps.
class BoxShooter : public wxModalDialogHook {
public:
    using Shoot = std::function<void(const wxRect& rect, const wxString& name)>;

    explicit BoxShooter(Shoot shoot);
    ~BoxShooter() override;

    void Expect(const wxString& name) { m_name = name; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    Shoot m_shoot;
    wxString m_name;
    wxDialog* m_dialog = nullptr;
    wxTimer m_timer;
};
