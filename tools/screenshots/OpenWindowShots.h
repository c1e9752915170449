#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class App;

// The open window and the second-factor dialogs in their main states, as
// steps for the screenshot program: each step changes a state or takes a
// picture with shoot(rect, name). The first step makes the application show
// the open window for its Open command.
std::vector<std::function<void()>> OpenWindowShots(
    App& app, std::function<void(const wxRect& rect, const wxString& name)> shoot);
