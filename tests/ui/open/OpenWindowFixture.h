#pragma once

#include "tests/ui/support/AppFixture.h"

#include <string>

class Frameopen;
class wxWindow;

// The real application with its open window, as the program starts: the
// window is shown over the main window at start-up. Controls are driven by
// the events they send.
class OpenWindowFixture : public AppFixture {
protected:
    void SetUp() override;

    Frameopen& window();
    bool WindowOpen();

    // Cancel, then File, Open: a new window made from the settings store.
    void ReopenWindow();
    // The settings store's file read again and the program started again.
    void RestartProgram();

    // What clicking sends; check boxes and radio buttons change first.
    void Click(wxWindow* control);
    void Focus(wxWindow* control);

    void FillIn(const std::string& email, const std::string& password);
    // Radio button 2 with path in the data-file field.
    void ChooseFile(const std::string& path);
    void PressOpen();

    // Runs the event loop until the open window has closed.
    bool WaitUntilClosed();

    // An application property as UTF-8.
    std::string Property(const char* key);
    // The folder where account data files are looked for, ending in '/'.
    std::string DataFolder();
    // Path of a new file in the private home.
    std::string HomeFile(const std::string& name) const { return home.Path() + "/" + name; }
};

// UTF-8 to wide.
wxString Wide(const std::string& text);
