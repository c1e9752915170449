#pragma once

#include "tests/support/DiagnosticsFixture.h"
#include "tests/ui/support/DialogScript.h"
#include "tests/ui/support/TestApp.h"

#include <wx/string.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class Frame;

// Starts the real application for each test (start-up as the program runs it,
// with a private home and a clean reporting state) and shuts it down after.
// Commands are driven by the events their menu items, tools and buttons
// send; dialogs are answered through `dialogs`.
class AppFixture : public DiagnosticsFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs start-up with these command-line arguments (after the program
    // name); false when start-up stopped. SetUp starts without arguments;
    // call StopApp first to start again.
    bool StartApp(const std::vector<std::string>& arguments = {});
    // Closes every window and runs the application's exit handling.
    void StopApp();

    TestApp& app();
    Frame& frame();

    // The id of a menu item, found by its menu's and its own label (without
    // mnemonics and accelerators), as the user finds it.
    int MenuItemId(const wxString& menu, const wxString& item);
    // What choosing the item sends. The item must be enabled.
    void ChooseMenuItem(const wxString& menu, const wxString& item);
    // What clicking the tool sends; a check tool flips first, as the toolkit
    // does. The tool must be enabled.
    void ClickTool(int toolId);

    // The main window alone and active, as once the user closed the open
    // window: real key presses go to it. False when the window manager
    // did not activate it.
    bool ActivateMainWindowAlone();

    // Runs the event loop until done() or timeout; done()'s last answer.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Runs the event loop for a while.
    void RunFor(std::chrono::milliseconds duration);
    // Runs command on a thread of its own while this one serves the event
    // loop (the X clipboard, AT-SPI requests the command makes); its
    // standard output.
    std::string RunCommand(const std::string& command);
    // The text on the clipboard, as a program that pastes reads it; empty
    // without one.
    static wxString ClipboardText();

    DialogScript dialogs;

private:
    bool m_started = false;
};
