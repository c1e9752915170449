#pragma once

#include <vector>

class wxKeyEvent;
class wxWindow;

// The main window's keyboard cycle: Tab and Shift+Tab walk its stops in
// reading order (the search box, the lists, the notes), passing over those
// hidden or disabled, and Ctrl+F goes to the search box. GTK would leave the
// search box, which sits on the toolbar, out of the Tab order.
class FocusCycle {
public:
    FocusCycle(wxWindow* window, std::vector<wxWindow*> stops, wxWindow* search);
    ~FocusCycle();
    FocusCycle(const FocusCycle&) = delete;
    FocusCycle& operator=(const FocusCycle&) = delete;

    // The stop holding the focus; -1 when none does.
    int CurrentStop() const;
    // The focus to the next usable stop, step 1 forward or -1 back.
    void Move(int step);

private:
    void OnCharHook(wxKeyEvent& event);
    bool Usable(const wxWindow* stop) const;

    wxWindow* m_window;
    std::vector<wxWindow*> m_stops;
    wxWindow* m_search;
};
