/*
 * Runs the real application inside each test. SetUp starts it with a built command line; tests
 * send menu and tool events and run the event loop until a condition holds. TearDown closes every
 * window, runs exit handling and checks that no scripted dialog answer went unused. m_started ties
 * StartApp to StopApp, so shutdown runs once per start. RunUntil is the shared wait that RunFor
 * and RunCommand build on.
 */
#include "tests/ui/support/AppFixture.h"

#include "ui/main/Frame.h"
#include "ui/progress/Frameprogress.h"

#include <wx/clipbrd.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

void AppFixture::SetUp()
{
    DiagnosticsFixture::SetUp();
    // ASSERT ends SetUp on a failed start, so the test body does not run against a half-started
    // application.
    ASSERT_TRUE(StartApp());
}

void AppFixture::TearDown()
{
    // Stops the application before checking answers, so dialogs shown during shutdown can still
    // use them.
    StopApp();
    EXPECT_EQ(dialogs.PendingAnswers(), 0u) << "an answer was set for a dialog that never came";
    DiagnosticsFixture::TearDown();
}

bool AppFixture::StartApp(const std::vector<std::string>& arguments)
{
    TestApp& application = app();
    std::vector<std::string> words{"fobbet"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // argc counts the program name and the arguments but not the trailing null: StartApp({"--x"})
    // gives argc 2.
    application.argc = static_cast<int>(words.size());
    application.argv.Init(application.argc, argv.data());
    application.terminations.clear();
    // Set before OnInit, so StopApp still cleans up after a start-up that returned false.
    m_started = true;
    return application.OnInit();
}

void AppFixture::StopApp()
{
    if (!m_started)
        return;
    m_started = false;
    TestApp& application = app();
    // Child windows are closed before the main frame is destroyed, and each slot is cleared even
    // when it was already null.
    for (wxFrame** slot : {&application.frameopen, &application.frameexport, &application.framefeedback}) {
        if (*slot)
            application.CloseChildWindow(*slot);
        *slot = nullptr;
    }
    if (application.frameprogress) {
        application.CloseChildWindow(application.frameprogress);
        application.frameprogress = nullptr;
    }
    if (application.frame) {
        application.frame->Destroy();
        application.frame = nullptr;
    }
    // Destroy only queues deletion; flushing the pending objects here deletes the windows before
    // OnExit runs.
    application.DeletePendingObjects();
    application.OnExit();
}

TestApp& AppFixture::app()
{
    return static_cast<TestApp&>(TheApp());
}

Frame& AppFixture::frame()
{
    return *app().frame;
}

int AppFixture::MenuItemId(const wxString& menu, const wxString& item)
{
    const int id = frame().GetMenuBar()->FindMenuItem(menu, item);
    EXPECT_NE(id, wxNOT_FOUND) << menu.utf8_string() << " / " << item.utf8_string();
    return id;
}

void AppFixture::ChooseMenuItem(const wxString& menu, const wxString& item)
{
    const int id = MenuItemId(menu, item);
    wxMenuItem* menuItem = frame().GetMenuBar()->FindItem(id);
    ASSERT_NE(menuItem, nullptr);
    ASSERT_TRUE(menuItem->IsEnabled()) << item.utf8_string() << " is disabled";
    menuItem->GetMenu()->SendEvent(id);
}

void AppFixture::ClickTool(int toolId)
{
    wxToolBar* toolbar = frame().toolbar;
    const wxToolBarToolBase* tool = toolbar->FindById(toolId);
    ASSERT_NE(tool, nullptr) << "no tool " << toolId;
    ASSERT_TRUE(tool->IsEnabled()) << "tool " << toolId << " is disabled";
    // A check tool flips first, so OnLeftClick receives the state after the click.
    if (tool->CanBeToggled())
        toolbar->ToggleTool(toolId, !tool->IsToggled());
    toolbar->OnLeftClick(toolId, tool->IsToggled());
}

bool AppFixture::ActivateMainWindowAlone()
{
    if (app().frameopen)
        app().CloseOpenWindow();
    frame().Raise();
    return RunUntil([this] { return frame().IsActive(); });
}

bool AppFixture::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // Checks once before building a loop, so a condition already met returns without running any
    // events.
    if (done())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    wxGUIEventLoop loop;
    wxTimer timer;
    // A modal dialog may run a loop of its own inside this one (and a test
    // may wait inside that); only the innermost loop can be left.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (wxEventLoopBase::GetActive() == &loop && (done() || std::chrono::steady_clock::now() > deadline))
            loop.Exit();
    });
    timer.Start(5);
    loop.Run();
    timer.Stop();
    // Returns done() itself rather than a flag, so after a timeout the result reflects the final
    // state.
    return done();
}

void AppFixture::RunFor(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // The extra second keeps the timeout from ending the wait before the duration does.
    RunUntil([end] { return std::chrono::steady_clock::now() >= end; }, duration + std::chrono::seconds(1));
}

std::string AppFixture::RunCommand(const std::string& command)
{
    std::string output;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (size_t read = fread(buffer, 1, sizeof buffer, pipe))
                output.append(buffer, read);
            pclose(pipe);
        }
        done = true;
    });
    // popen blocks only the reader thread, not the event loop; join then waits for the reader even
    // if the 60 s wait ran out.
    RunUntil([&] { return done.load(); }, std::chrono::seconds(60));
    reader.join();
    return output;
}

wxString AppFixture::ClipboardText()
{
    wxClipboardLocker locker;
    wxTextDataObject held;
    // Returns empty when the clipboard cannot be opened or holds no text.
    if (!locker || !wxTheClipboard->GetData(held))
        return wxString();
    return held.GetText();
}
