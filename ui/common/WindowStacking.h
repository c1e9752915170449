#pragma once

class wxTopLevelWindow;
class wxWindow;

// How our windows are put on the screen so that a window manager (X11) or a
// compositor (Wayland) keeps them where the user expects: a secondary window
// is shown only once the window it floats on is on the screen, and a window
// that comes to the front also gets the keyboard focus on the field that
// needs it.
class WindowStacking {
public:
    // Shows window now when below is already mapped (or is no window),
    // otherwise as soon as below is mapped (below must be watched). A window manager maps and
    // maximises a main window after it was asked to show it; a window shown
    // before that ends up under it.
    static void ShowOver(wxTopLevelWindow* window, wxWindow* below);

    // Raises a shown top-level window, asks the window manager to activate it
    // and puts the focus on its field that needs attention.
    static void Present(wxWindow* window);

    // The focus to the field that needs attention (FieldFocus), when the
    // window has one.
    static void FocusField(wxWindow* window);

    // Follows the window's map and unmap events from now on, so IsMapped
    // tells whether the display server has it on the screen. Call before the
    // window is first shown.
    static void WatchMapping(wxWindow* window);

    // Sends what the toolkit has asked of the display server so far (a
    // window's map, for one), so the server and the window manager work on
    // it while the program goes on.
    static void SendRequests();

    // True while the window is mapped on the screen; for a window not
    // watched, once the toolkit asked for the map.
    static bool IsMapped(wxWindow* window);
};
