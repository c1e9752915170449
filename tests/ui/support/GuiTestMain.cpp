#include "tests/ui/support/TestApp.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

// A failed wx assertion fails the running test; it must never open a dialog
// nobody can answer.
void FailOnAssert(
    const wxString& file, int line, const wxString& function, const wxString& condition, const wxString& message)
{
    ADD_FAILURE() << "wx assertion at " << file.utf8_string() << ":" << line << " in " << function.utf8_string() << ": "
                  << condition.utf8_string() << " " << message.utf8_string();
}

}  // namespace

// GUI test programs set up the toolkit once, with the application object the
// program uses; each test then runs the application's start-up and shutdown
// itself (AppFixture).
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        fprintf(stderr, "GUI tests need an X display (run them under xvfb-run)\n");
        return 1;
    }
    wxSetAssertHandler(FailOnAssert);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
