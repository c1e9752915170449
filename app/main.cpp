/*
 * Builds the application, lets Frameopen install itself into it before wx starts, then runs wx.
 */
#include "app/App.h"
#include "ui/open/Frameopen.h"

#include <wx/init.h>

int main(int argc, char** argv)
{
    auto* app = new App;
    Frameopen::Install(*app);
    wxApp::SetInstance(app);
    return wxEntry(argc, argv);
}
