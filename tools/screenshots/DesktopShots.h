#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class App;

// The window stack as the window manager shows it, on the whole screen: the
// open window over the main window, after a click on the main window and
// after Ctrl+O; a box and the grid dialog over the open window; the export
// window around a click on the main window, and after Escape. Clicks and keys
// go through the X server (xdotool), as a user's would.
std::vector<std::function<void()>> DesktopShots(
    App& app, std::function<void(const wxRect& rect, const wxString& name)> shoot);
