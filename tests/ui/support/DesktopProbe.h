#pragma once

#include <string>
#include <vector>

class wxWindow;

// What the window manager shows, read from the X server as a pager would
// (_NET_CLIENT_LIST_STACKING, _NET_ACTIVE_WINDOW, WM_TRANSIENT_FOR), and
// the user's pointer and keys, sent through the X server (xdotool), so that
// they go where the window manager has put the focus.
class DesktopProbe {
public:
    // True when a window manager runs on the display.
    static bool HasWindowManager();

    // The X window of a top-level window (a wx window or its GTK widget); 0
    // before it is realised.
    static unsigned long WindowId(wxWindow* topLevel);
    static unsigned long WidgetWindowId(void* gtkWidget);

    // Managed windows, bottom to top.
    static std::vector<unsigned long> Stacking();
    static unsigned long Top();
    static unsigned long Active();
    static unsigned long TransientFor(unsigned long window);
    // Both managed, upper stacked above lower.
    static bool IsAbove(unsigned long upper, unsigned long lower);

    static void ClickAt(int x, int y);
    // Keys as xdotool names them ("ctrl+o", "Return", "Escape", "Tab").
    static void PressKeys(const std::string& keys);
    // What the close box of the window's title bar does.
    static void CloseWithCloseBox(unsigned long window);

    // The stacking and focus as a line, for failure messages.
    static std::string Describe();
};
