#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class App;

// The export and feedback windows in their main states and the boxes they
// end in, as steps for the screenshot program: each step changes a state or
// takes a picture with shoot(rect, name). The export window writes only into
// the run's private state folder ($XDG_STATE_HOME).
std::vector<std::function<void()>> ExportFeedbackShots(
    App& app, std::function<void(const wxRect& rect, const wxString& name)> shoot);
