// fobbet-scripted: the program as it ships, with ScriptControl reading
// commands from standard input. Built for tests only, never installed.
#include "tests/ui/lock/ScriptControl.h"
#include "ui/app/App.h"
#include "ui/open/Frameopen.h"

#include "platform/CoreDumps.h"
#include "platform/FreedMemoryFill.h"

#include <wx/init.h>

#include <cstdio>
#include <memory>

namespace {

class ScriptedApp : public App {
public:
    bool OnInit() override
    {
        if (!App::OnInit())
            return false;
        m_control = std::make_unique<ScriptControl>(*this);
        return true;
    }
    int OnExit() override
    {
        m_control.reset();
        return App::OnExit();
    }

private:
    std::unique_ptr<ScriptControl> m_control;
};

}  // namespace

int main(int argc, char** argv)
{
    FreedMemoryFill::Arrange(argv);
    if (!DisableCoreDumps()) {
        std::fputs("fobbet-scripted: could not switch core dumps off\n", stderr);
        return 1;
    }
    auto* app = new ScriptedApp;
    Frameopen::Install(*app);
    wxApp::SetInstance(app);
    return wxEntry(argc, argv);
}
