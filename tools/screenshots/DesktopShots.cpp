/*
 * Builds the desktop screenshot steps; the caller runs them one at a time, so keys sent through
 * the X server and windows opened in one step have landed before the next step takes its picture.
 * The BoxShooter and the grid dialog slot are held by shared pointers that the steps capture, so
 * both live as long as the returned list. Pictures cover the whole display under the main frame,
 * so the stacking of every window shows.
 */
#include "tools/screenshots/DesktopShots.h"

#include "tools/screenshots/BoxShooter.h"
#include "ui/app/App.h"
#include "ui/main/Frame.h"
#include "ui/open/Dialoggrid.h"
#include "ui/open/Frameopen.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/menu.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A point of the maximised main window that no secondary window covers.
const char ClickOnMainWindow[] = "xdotool mousemove 40 500 click 1";

// A failed command is only reported, so the remaining steps and pictures still run.
void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// Valid only once the application has made its open window.
Frameopen* OpenWindow(App& app)
{
    return static_cast<Frameopen*>(app.frameopen);
}

}  // namespace

std::vector<std::function<void()>> DesktopShots(
    App& app, std::function<void(const wxRect& rect, const wxString& name)> shoot)
{
    // Constructing the shooter registers it as a modal hook, and it stays registered while any
    // step that captures it exists.
    const auto boxes = std::make_shared<BoxShooter>(shoot);
    // A shared slot lets one step make the grid dialog and a later step destroy it.
    const auto grid = std::make_shared<std::unique_ptr<Dialoggrid>>();
    // The display holding the main frame, so windows over and beside it are all in the picture.
    const auto screen = [&app, shoot](const wxString& name) { shoot(wxDisplay(app.frame).GetGeometry(), name); };
    return {
        [&app] { app.frame->DeliverOpenCommand(); },
        [screen] { screen(wxS("desktop-open-over-main")); },
        [] { Run(ClickOnMainWindow); },
        [screen] { screen(wxS("desktop-open-after-click-on-main")); },
        [] { Run("xdotool key ctrl+o"); },
        [screen] { screen(wxS("desktop-open-after-ctrl-o")); },
        [&app, boxes] {
            // The name must wait before the box opens, because the shooter ignores boxes shown
            // while no name is set.
            boxes->Expect(wxS("desktop-box-over-open"));
            OpenWindow(app)->ShowMessage(
                wxS("Decryption Failed"), wxS("The data could not be decrypted."), MessageIcon::Error);
        },
        // The box runs its own loop; these steps give it time to be shot.
        [] {},
        [] {},
        [] {},
        [&app, grid] {
            // Parented to the open window, so it shows stacked over that window.
            grid->reset(new Dialoggrid(wxS("ann@example.com"), wxS("A1 B2 C3 D4"), OpenWindow(app)));
            (*grid)->Show();
        },
        [screen] { screen(wxS("desktop-grid-over-open")); },
        [grid] { grid->reset(); },
        [] { Run("xdotool key Escape"); },
        [&app] {
            // Export is a data command, so Ctrl+E only opens the export window once these are
            // enabled.
            app.frame->EnableDataCommands(true);
            Run("xdotool key ctrl+e");
        },
        [screen] { screen(wxS("desktop-export-over-main")); },
        [] { Run(ClickOnMainWindow); },
        [screen] { screen(wxS("desktop-export-after-click-on-main")); },
        [] { Run("xdotool key ctrl+e"); },
        [screen] { screen(wxS("desktop-export-after-ctrl-e")); },
        [] { Run("xdotool key Escape"); },
        [screen] { screen(wxS("desktop-after-escape")); },
    };
}
