#include "ui/app/App.h"

#include "app/Diagnostics.h"
#include "app/ServiceUrl.h"
#include "messaging/ThreadSend.h"
#include "messaging/wxEVENT.h"
#include "tests/ui/support/AppFixture.h"
#include "ui/main/Frame.h"
#include "ui/main/SecretClipboard.h"
#include "ui/progress/Frameprogress.h"

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// A secondary window as the window factories make it; keeps its request.
class RequestWindow : public wxFrame {
public:
    explicit RequestWindow(const wxEVENT& request) : wxFrame(nullptr, wxID_ANY, wxS("secondary")), request(request) {}
    wxEVENT request;
};

class AppTest : public AppFixture {
protected:
    void TearDown() override
    {
        AppFixture::TearDown();
        for (const auto kind : {App::ChildWindow::Open, App::ChildWindow::Export, App::ChildWindow::Feedback})
            app().SetWindowFactory(kind, nullptr);
    }

    // Registers a factory of RequestWindows and counts what it makes.
    void UseRequestWindows(App::ChildWindow kind)
    {
        app().SetWindowFactory(kind, [this](const wxEVENT& request, wxWindow*) {
            ++windowsMade;
            return new RequestWindow(request);
        });
    }

    static const RequestWindow& AsRequestWindow(wxFrame* window) { return *static_cast<RequestWindow*>(window); }

    // Our copy as a copy command makes it, or another program's.
    void PutOnClipboard(const wxString& text)
    {
        if (text == wxS("our secret")) {
            ASSERT_TRUE(SecretClipboard::Put(text));
            return;
        }
        // xclip takes the clipboard in a process of its own, a moment later.
        const std::string command = "printf '%s' '" + text.utf8_string() + "' | xclip -selection clipboard";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(RunUntil([&] { return ClipboardText() == text; }));
    }

    int windowsMade = 0;
};

TEST_F(AppTest, StartUpSetsThePropertiesAndShowsTheMainWindow)
{
    const Properties& properties = app().properties;
    EXPECT_EQ(properties.GetString(wxS("TessarinAppName"), NO_DEFAULT), wxS("fobbet"));
    EXPECT_EQ(properties.GetString(wxS("TessarinVersion"), NO_DEFAULT), wxS("1.70.1"));
    EXPECT_EQ(properties.GetString(wxS("URLPrefix2"), NO_DEFAULT), DefaultServiceBaseUrl());
    EXPECT_FALSE(properties.GetString(wxS("trackingcookie"), NO_DEFAULT).empty());
    EXPECT_GE(properties.GetLong(wxS("trackingruns")), 1);

    ASSERT_NE(app().frame, nullptr);
    EXPECT_TRUE(frame().IsShown());
    EXPECT_EQ(app().GetTopWindow(), app().frame);
    EXPECT_NE(app().threadSend, nullptr);
    EXPECT_NE(app().settings, nullptr);
    EXPECT_NE(app().osInfo, nullptr);
    EXPECT_FALSE(app().clipboardTimer->IsRunning());
    EXPECT_TRUE(app().WindowStack().empty());
    EXPECT_TRUE(Collected().empty());
}

// Start-up ends by delivering Open, which asks for the open window over the
// main window, answering to the main window with "opendone". It is shown once
// the main window is on the screen, floating on it.
TEST_F(AppTest, StartUpShowsTheOpenWindowOverTheMainWindow)
{
    StopApp();
    UseRequestWindows(App::ChildWindow::Open);
    ASSERT_TRUE(StartApp());

    ASSERT_NE(app().frameopen, nullptr);
    const wxEVENT& request = AsRequestWindow(app().frameopen).request;
    EXPECT_EQ(request.GetCaller(), static_cast<wxEvtHandler*>(app().frame));
    EXPECT_EQ(request.GetLongParam(wxS("_eventid")), Frame::EventId);
    EXPECT_EQ(request.GetStringParam(wxS("_callbackdone")), wxS("opendone"));
    EXPECT_EQ(app().WindowStack(), std::vector<wxWindow*>{app().frameopen});
    EXPECT_TRUE(RunUntil([this] { return app().frameopen->IsShown(); }));
    EXPECT_TRUE(frame().IsEnabled());

    // A second Open while it is shown makes no second window.
    ChooseMenuItem(wxS("File"), wxS("Open Encrypted Data..."));
    ClickTool(FBframe::ID_TOOL_OPEN);
    EXPECT_EQ(windowsMade, 1);
}

TEST_F(AppTest, CommandLineSwitches)
{
    struct Case {
        std::vector<std::string> arguments;
        bool starts;
        bool debugLog;
        bool restart;
    };
    const Case cases[] = {
        {{}, true, false, true},
        {{"-d"}, true, true, true},
        {{"--debug"}, true, true, true},
        {{"-r"}, true, false, false},
        {{"--dontrestart", "-d"}, true, true, false},
        {{"-h"}, false, false, true},
        {{"--help"}, false, false, true},
        {{"--no-such-switch"}, false, false, true},
        {{"/d"}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
        StopApp();
        Diagnostics::Instance().SetDebugLog(false);
        Diagnostics::Instance().SetRestart(true);
        EXPECT_EQ(StartApp(c.arguments), c.starts);
        EXPECT_EQ(app().frame != nullptr, c.starts);
        EXPECT_EQ(Diagnostics::Instance().DebugLogOn(), c.debugLog);
        EXPECT_EQ(Diagnostics::Instance().RestartOn(), c.restart);
    }
    Diagnostics::Instance().SetRestart(true);
}

// Progress over a secondary window blocks that window and gives it back; the
// main window is never on the stack and stays enabled.
TEST_F(AppTest, ProgressOverASecondaryWindowBlocksItAndGivesItBack)
{
    UseRequestWindows(App::ChildWindow::Open);
    frame().DeliverOpenCommand();
    wxFrame* open = app().frameopen;
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->IsEnabled());

    app().ShowProgressWindow(open);
    wxFrame* progress = app().frameprogress;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(app().WindowStack(), (std::vector<wxWindow*>{open, progress}));
    EXPECT_FALSE(open->IsEnabled());
    EXPECT_TRUE(progress->IsEnabled());
    EXPECT_TRUE(frame().IsEnabled());

    app().ShowProgressWindow(open);
    EXPECT_EQ(app().frameprogress, progress);
    EXPECT_EQ(app().WindowStack().size(), 2u);

    app().CloseProgressWindow(open);
    EXPECT_EQ(app().frameprogress, nullptr);
    EXPECT_EQ(app().WindowStack(), std::vector<wxWindow*>{open});
    EXPECT_TRUE(open->IsEnabled());
    EXPECT_TRUE(frame().IsEnabled());
    app().CloseProgressWindow(open);
}

// "feedbackdone" is posted to the main window with the application's event
// id; the main window does not take it, so it reaches App::Events.
TEST_F(AppTest, FeedbackWindowOpensOnceAndClosesOnFeedbackDone)
{
    UseRequestWindows(App::ChildWindow::Feedback);
    ChooseMenuItem(wxS("Help"), wxS("Report a Problem"));
    ChooseMenuItem(wxS("Help"), wxS("Offer a Suggestion"));
    EXPECT_EQ(windowsMade, 1);
    ASSERT_NE(app().framefeedback, nullptr);
    const wxEVENT& request = AsRequestWindow(app().framefeedback).request;
    EXPECT_EQ(request.GetStringParam(wxS("subject")), wxS("problem"));
    EXPECT_EQ(request.GetCaller(), static_cast<wxEvtHandler*>(app().frame));
    EXPECT_EQ(request.GetLongParam(wxS("_eventid")), App::EventId);

    wxEVENT reply(App::EventId);
    wxEVENT::PostToHandler(request.GetCaller(), reply, request.GetStringParam(wxS("_callbackdone")));
    EXPECT_TRUE(RunUntil([this] { return app().framefeedback == nullptr; }));
    EXPECT_TRUE(app().WindowStack().empty());

    app().SetWindowFactory(App::ChildWindow::Feedback, [this](const wxEVENT& second, wxWindow*) {
        EXPECT_EQ(second.GetStringParam(wxS("subject")), wxS("suggestion"));
        ++windowsMade;
        return new RequestWindow(second);
    });
    ChooseMenuItem(wxS("Help"), wxS("Offer a Suggestion"));
    EXPECT_EQ(windowsMade, 2);
    EXPECT_TRUE(Collected().empty());
}

// What the open staged becomes "email" and "keyhex" only together with a
// shown vault; a cancelled open wipes it and leaves the earlier values.
TEST_F(AppTest, ClosingTheOpenWindowHandsOverOnlyWithAShownVault)
{
    UseRequestWindows(App::ChildWindow::Open);
    const struct {
        const char* label;
        App::OpenOutcome outcome;
        const char* email;
        wxString key;
        bool commandsEnabled;
    } cases[] = {
        {"cancelled", App::OpenOutcome::NoVault, "", wxString(), false},
        {"vault shown", App::OpenOutcome::VaultShown, "me@example.com", wxString(64, 'a'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        frame().DeliverOpenCommand();
        app().properties.SetString(wxS("emailtemp"), wxS("me@example.com"));
        app().properties.SetString(wxS("keyhextemp"), wxString(64, 'a'));
        app().CloseOpenWindow(c.outcome);

        const Properties& properties = app().properties;
        EXPECT_EQ(properties.GetString(wxS("email"), wxString()), wxString::FromUTF8(c.email));
        EXPECT_EQ(properties.GetString(wxS("keyhex"), wxString()), c.key);
        EXPECT_FALSE(properties.HasString(wxS("emailtemp")));
        EXPECT_FALSE(properties.HasString(wxS("keyhextemp")));
        EXPECT_EQ(frame().GetStatusBar()->GetStatusText(0), wxString::FromUTF8(c.email));
        EXPECT_EQ(frame().GetMenuBar()->FindItem(FBframe::ID_COPY_PASSWORD)->IsEnabled(), c.commandsEnabled);
        EXPECT_EQ(app().frameopen, nullptr);
        EXPECT_TRUE(app().WindowStack().empty());
    }
}

// Closed without data (no key handed over): nothing is enabled.
TEST_F(AppTest, ClosingTheOpenWindowWithoutAKeyEnablesNothing)
{
    app().properties.SetString(wxS("keyhex"), wxS("earlier key"));
    app().properties.SetString(wxS("keyhextemp"), wxString());
    app().CloseOpenWindow(App::OpenOutcome::VaultShown);
    EXPECT_FALSE(frame().GetMenuBar()->FindItem(FBframe::ID_COPY_PASSWORD)->IsEnabled());
    EXPECT_EQ(app().properties.GetString(wxS("keyhex"), NO_DEFAULT), wxS("earlier key"));
}

TEST_F(AppTest, UnknownApplicationCommandIsReported)
{
    wxEVENT message(App::EventId);
    wxEVENT::PostToHandler(&app(), message, wxS("nosuchcommand"));
    EXPECT_TRUE(RunUntil([] { return !Collected().empty(); }));
    ASSERT_EQ(Collected().size(), 1u);
    EXPECT_EQ(Collected()[0], "_TSMSG_error_TSMSG_App::Events() - invalid event received.  cmd=nosuchcommand_TSMSG_");
}

// The timer clears only our own copy, and only once its two minutes are up.
TEST_F(AppTest, ClipboardTimerClearsOnlyOurOwnCopy)
{
    struct Case {
        const char* onClipboard;
        int64_t secondsSinceCopy;
        const char* left;
    };
    const Case cases[] = {
        {"our secret", 120, ""},
        {"our secret", 60, "our secret"},
        {"copied by the user since", 120, "copied by the user since"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onClipboard);
        app().lastCopiedText = wxS("our secret");
        app().lastCopyTime = std::chrono::steady_clock::now() - std::chrono::seconds(c.secondsSinceCopy);
        PutOnClipboard(wxString::FromUTF8(c.onClipboard));
        app().clipboardTimer->Notify();
        EXPECT_EQ(ClipboardText(), wxString::FromUTF8(c.left));
    }
}

// Close and Exit end the process at once, first taking our last copy off the
// clipboard; anything the user copied since stays.
TEST_F(AppTest, CloseAndExitEndTheProcessAndClearOurCopy)
{
    struct Case {
        const char* onClipboard;
        bool viaExit;
        const char* left;
    };
    const Case cases[] = {
        {"our secret", true, ""},
        {"our secret", false, ""},
        {"copied by the user", true, "copied by the user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onClipboard);
        app().terminations.clear();
        app().lastCopiedText = wxS("our secret");
        app().lastCopyTime = std::chrono::steady_clock::now();
        PutOnClipboard(wxString::FromUTF8(c.onClipboard));
        if (c.viaExit)
            ChooseMenuItem(wxS("File"), wxS("Exit"));
        else
            frame().Close();
        EXPECT_EQ(app().terminations, std::vector<int>{0});
        EXPECT_EQ(ClipboardText(), wxString::FromUTF8(c.left));
    }
}

}  // namespace
