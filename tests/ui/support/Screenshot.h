#pragma once

#include "tests/ui/support/DialogScript.h"

#include <string>

class wxWindow;

// Pictures of windows for people to look at (scripts/screenshots.sh): saved
// as NAME.png into the folder named by FOBBET_SCREENSHOT_DIR. Without it,
// nothing is drawn or saved and the tests run as usual.
class Screenshot {
public:
    static bool Enabled();

    // The window as it is on the screen, after pending painting.
    static void Save(wxWindow* window, const std::string& name);

    // An answer for DialogScript that shows the box for real, saves a picture
    // of the screen with it and then presses button; without screenshots it
    // just presses button.
    static DialogScript::Answer Answer(const std::string& name, int button);
};
