#pragma once

#include <wx/event.h>
#include <wx/window.h>

// What a click on control sends (a button's or a check box's command event
// of type), handled by the control's window as a real click would be.
inline void Click(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(1);
    control->ProcessWindowEvent(event);
}
