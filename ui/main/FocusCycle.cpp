/*
 * Handles Tab, Shift+Tab and Ctrl+F for a window through a char hook, which sees keys before the
 * focused child does. The window must outlive this object, since the destructor unbinds from it.
 * Tab walks the stops in vector order, wrapping at both ends and skipping unusable stops. Tab is
 * taken only when the focus is in a stop or nowhere, so elsewhere it keeps its usual handling;
 * other keys go on through Skip.
 */
#include "ui/main/FocusCycle.h"

#include <wx/event.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include <utility>

FocusCycle::FocusCycle(wxWindow* window, std::vector<wxWindow*> stops, wxWindow* search)
    : m_window(window), m_stops(std::move(stops)), m_search(search)
{
    m_window->Bind(wxEVT_CHAR_HOOK, &FocusCycle::OnCharHook, this);
}

FocusCycle::~FocusCycle()
{
    m_window->Unbind(wxEVT_CHAR_HOOK, &FocusCycle::OnCharHook, this);
}

bool FocusCycle::Usable(const wxWindow* stop) const
{
    return stop->IsShownOnScreen() && stop->IsEnabled();
}

int FocusCycle::CurrentStop() const
{
    const wxWindow* focus = wxWindow::FindFocus();
    for (size_t i = 0; focus && i < m_stops.size(); ++i) {
        // A focus inside a stop, such as a control's inner text field, counts as that stop.
        if (m_stops[i] == focus || m_stops[i]->IsDescendant(const_cast<wxWindow*>(focus)))
            return static_cast<int>(i);
    }
    return -1;
}

void FocusCycle::Move(int step)
{
    const int count = static_cast<int>(m_stops.size());
    int current = CurrentStop();
    if (current < 0)
        current = step > 0 ? count - 1 : 0;
    for (int tried = 1; tried <= count; ++tried) {
        // Example: 6 stops, current 0, step -1 gives (-1 % 6 + 6) % 6 = 5, the last stop; the
        // outer modulo keeps the index non-negative.
        wxWindow* stop = m_stops[((current + step * tried) % count + count) % count];
        if (Usable(stop)) {
            stop->SetFocus();
            return;
        }
    }
}

void FocusCycle::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (key == 'F' && modifiers == wxMOD_CONTROL) {
        if (Usable(m_search)) {
            m_search->SetFocus();
            if (auto* entry = dynamic_cast<wxTextEntry*>(m_search))
                entry->SelectAll();
        }
        // Ctrl+F is consumed even when the search box cannot take the focus.
        return;
    }
    const bool tab = key == WXK_TAB && (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT);
    if (tab && (CurrentStop() >= 0 || !wxWindow::FindFocus())) {
        Move(modifiers == wxMOD_SHIFT ? -1 : 1);
        return;
    }
    event.Skip();
}
