/*
 * Tests the feedback window inside the running application, using the fixture's menu, dialog
 * recorder and event loop; a local TestService stands in for the feedback server. Each window is
 * opened from the Help menu. Fields are filled directly, and buttons are clicked by sending their
 * events synchronously. The tests cover subject preselection and the one-window rule, validation
 * and how errors clear, and the exact fields of the request. They also cover an unreachable
 * server, who owns the progress window, and a reply that is not OK.
 */
#include "ui/feedback/Framefeedback.h"

#include "app/OsInfo.h"
#include "messaging/XmlData.h"
#include "messaging/wxEVENT.h"
#include "tests/support/ScopedEnv.h"
#include "tests/ui/support/AppFixture.h"
#include "tools/testservice/TestService.h"
#include "ui/main/Frame.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The combo box offers these subject texts in this order; each menu command preselects one of
// them.
const wxString Problem = wxS("I encountered a problem using Fobbet");
const wxString Suggestion = wxS("I have a suggestion to improve Fobbet");
const wxString ThanksCaption = wxS("Thank you for your feedback");
// The background a field gets while its error is shown.
const wxColour Yellow(wxS("#FFFF00"));

class FramefeedbackTest : public AppFixture {
protected:
    // Null when no feedback window is open; the cast relies on the application's pointer only ever
    // holding a Framefeedback.
    Framefeedback* Window() { return static_cast<Framefeedback*>(app().framefeedback); }

    // Opens the window through the menu, as the user would, and returns the one the application
    // now holds.
    Framefeedback& OpenFrom(const wxString& item)
    {
        ChooseMenuItem(wxS("Help"), item);
        EXPECT_NE(Window(), nullptr);
        return *Window();
    }

    // Hands the button event straight to the button's handlers, so the click is processed before
    // this returns, with no native input.
    static void Click(wxButton* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    // SetValue raises text events, so the validation state the fields react to is refreshed as if
    // the user had typed.
    static void Fill(Framefeedback& window, const wxString& email, const wxString& subject, const wxString& message)
    {
        window.emailField->SetValue(email);
        window.subjectField->SetValue(subject);
        window.messageField->SetValue(message);
    }

    // The service on 127.0.0.1; the application's requests go to it.
    void StartService()
    {
        service = std::make_unique<TestService>();
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
        // The base URL goes under "URLPrefix2"; this must run before a window sends.
        app().properties.SetString(wxS("URLPrefix2"), wxString::FromUTF8(service->BaseUrl()));
    }

    bool WindowCloses()
    {
        // Lets the event loop run, for up to 20 seconds, until the application's pointer clears,
        // because a close can complete later.
        return RunUntil([this] { return Window() == nullptr; }, std::chrono::seconds(20));
    }

    // Requests to the local service must not go through a proxy named in the
    // environment.
    ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    // Both spellings are set, since tools differ in which one they read.
    ScopedEnv noProxyUpper{"NO_PROXY", "127.0.0.1,localhost"};
    // Null until StartService; the fixture keeps it alive for the whole test.
    std::unique_ptr<TestService> service;
};

TEST_F(FramefeedbackTest, EachMenuCommandPreselectsItsSubjectInOneWindow)
{
    Framefeedback& problem = OpenFrom(wxS("Report a Problem"));
    EXPECT_EQ(problem.GetTitle(), wxS("Send Feedback to tessarin.example"));
    EXPECT_EQ(problem.subjectField->GetValue(), Problem);
    ASSERT_EQ(problem.subjectField->GetCount(), 2u);
    EXPECT_EQ(problem.subjectField->GetString(0), Problem);
    EXPECT_EQ(problem.subjectField->GetString(1), Suggestion);
    EXPECT_TRUE(problem.emailField->IsEmpty());
    EXPECT_TRUE(problem.messageField->IsEmpty());
    // All three error labels start hidden.
    for (const wxStaticText* error : {problem.emailErrorText, problem.subjectErrorText, problem.messageErrorText})
        EXPECT_FALSE(error->IsShown());

    // One window at a time: the second command finds it open.
    ChooseMenuItem(wxS("Help"), wxS("Offer a Suggestion"));
    // The same object, still showing the first command's subject: the second command neither opens
    // another window nor reselects.
    EXPECT_EQ(Window(), &problem);
    EXPECT_EQ(problem.subjectField->GetValue(), Problem);
    Click(problem.cancelButton);
    ASSERT_TRUE(WindowCloses());

    Framefeedback& suggestion = OpenFrom(wxS("Offer a Suggestion"));
    EXPECT_EQ(suggestion.subjectField->GetValue(), Suggestion);
    suggestion.Close();
    ASSERT_TRUE(WindowCloses());
    EXPECT_TRUE(app().WindowStack().empty());
    // Cancelling or closing with empty fields raises no message box.
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FramefeedbackTest, FieldErrorsShowTogetherAndClearWhenTheFieldChanges)
{
    Framefeedback& window = OpenFrom(wxS("Report a Problem"));
    const wxString invalid = wxS("The email entered is invalid");
    const wxString noSubject = wxS("Please enter or choose a subject");
    const wxString noMessage = wxS("Please enter a message");
    // Each row gives the message expected under each field; an empty wxString means that field's
    // error must stay hidden. The first row shows that an empty email is accepted while subject
    // and message are required.
    const struct {
        const char* email;
        const char* subject;
        const char* message;
        wxString emailError, subjectError, messageError;
    } cases[] = {
        {"", "", "", wxString(), noSubject, noMessage},
        {"not an address", "s", "m", invalid, wxString(), wxString()},
        {"jos\xc3\xa9@example.com", "s", "", invalid, wxString(), noMessage},
        {"me@example", "", "m", invalid, noSubject, wxString()},
    };
    for (const auto& c : cases) {
        // Failures inside the loop are labelled with the case's email.
        SCOPED_TRACE(c.email);
        Fill(window, wxString::FromUTF8(c.email), wxString::FromUTF8(c.subject), wxString::FromUTF8(c.message));
        Click(window.sendButton);
        const struct {
            wxWindow* field;
            wxStaticText* text;
            // A reference into the current case, which outlives this table.
            const wxString& expected;
        } fields[] = {
            {window.emailField, window.emailErrorText, c.emailError},
            {window.subjectField, window.subjectErrorText, c.subjectError},
            {window.messageField, window.messageErrorText, c.messageError},
        };
        for (const auto& f : fields) {
            EXPECT_EQ(f.text->IsShown(), !f.expected.empty()) << f.expected;
            if (!f.expected.empty()) {
                EXPECT_EQ(f.text->GetLabel(), f.expected);
                EXPECT_EQ(f.field->GetBackgroundColour(), Yellow);
            }
        }
        // Failed validation sends nothing, so no progress window appears.
        EXPECT_EQ(app().frameprogress, nullptr);
        // Each error goes when its field is changed; the focus alone keeps it.
        for (const auto& f : fields) {
            // The text controls and the combo box are all text entries; the cast is checked so
            // that a control of any other kind fails here.
            auto* entry = dynamic_cast<wxTextEntry*>(f.field);
            ASSERT_NE(entry, nullptr);
            const wxString typed = entry->GetValue();
            f.field->SetFocus();
            EXPECT_EQ(f.text->IsShown(), !f.expected.empty()) << f.expected;
            // AppendText raises a text event, which is what must clear the error.
            entry->AppendText(wxS(" "));
            EXPECT_FALSE(f.text->IsShown()) << f.expected;
            EXPECT_EQ(f.field->GetBackgroundColour(), *wxWHITE);
            // ChangeValue restores the text without an event, so the other fields' errors survive
            // for the later passes of this loop.
            entry->ChangeValue(typed);
        }
        // The restore left the field exactly as Fill set it.
        EXPECT_EQ(window.emailField->GetValue(), wxString::FromUTF8(c.email));
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// The request's body holds its fields sorted by name, the pipeline's own
// among them.
TEST_F(FramefeedbackTest, TheServiceReceivesTheFormAndTheSystemThenTheWindowThanksAndCloses)
{
    StartService();
    Framefeedback& window = OpenFrom(wxS("Offer a Suggestion"));
    // The email stays empty, which is allowed. The ampersand and the newline check that the
    // message arrives unaltered.
    Fill(window, wxString(), wxS("My own subject"), wxS("Works well & fast\nsecond line"));
    bool openDuringThanks = false;
    // Runs while the thanks box is up and notes whether the window still exists, proving the
    // window closes only after the box is dismissed.
    dialogs.SetNextAnswer([&](wxDialog&) {
        openDuringThanks = Window() != nullptr;
        return static_cast<int>(wxID_OK);
    });
    Click(window.sendButton);
    ASSERT_TRUE(WindowCloses());
    EXPECT_TRUE(openDuringThanks);
    // Exactly one box, the thanks; nothing else was shown.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, ThanksCaption);
    EXPECT_EQ(dialogs.shown[0].text, wxS("Your feedback was successfully sent.\n\nThank you!"));
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Information);

    const std::vector<RecordedRequest> requests = service->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Besides the three form fields, the request carries fixed fields for the application, its
    // version and its build. The email is sent empty, just as it was entered.
    const RecordedRequest::Pairs expected = {
        {"cmd", "fobbetfeedback"},
        {"cookie", "unknown"},
        {"email", ""},
        {"ffversion", ""},
        {"ieversion", ""},
        {"message", "Works well & fast\nsecond line"},
        {"numruns", "0"},
        {"osversion", OsInfo().GetOsDescription().utf8_string()},
        {"subject", "My own subject"},
        {"tessarinappname", "fobbet"},
        {"tessarinversion", "1.70.1"},
        {"tsappname", "fobbet"},
        {"tscompiledate", "Oct 27 2010"},
        {"tscompiletime", "17:57:31"},
        {"tsversion", "1.70.1"},
        {"username", "unknown"},
    };
    EXPECT_EQ(requests[0].fields, expected);
    // The OS version must be a real description, not the fallback "unknown".
    EXPECT_NE(requests[0].Field("osversion"), "unknown");
}

TEST_F(FramefeedbackTest, AnUnreachableServiceKeepsTheWindowAndItsFields)
{
    // A port that was just in use and is closed now refuses at once.
    StartService();
    service->Stop();
    Framefeedback& window = OpenFrom(wxS("Report a Problem"));
    Fill(window, wxS("me@example.com"), Problem, wxS("It broke."));
    // The error box is answered OK in advance, so it does not block.
    dialogs.SetNextAnswer(wxID_OK);
    Click(window.sendButton);
    // The progress window appears at once; the request runs in the background, so the answer is
    // waited for below.
    EXPECT_NE(app().frameprogress, nullptr);
    ASSERT_TRUE(RunUntil([this] { return !dialogs.shown.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(dialogs.shown[0].caption, wxS("Internet Connectivity Failure"));
    EXPECT_EQ(dialogs.shown[0].text,
        wxS("We could not connect to the Internet.\nPlease check your Internet settings and try again.\nError: 2"));
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Error);
    // A short run lets any deferred close happen, so the checks that follow show that the window
    // really stayed.
    RunFor(std::chrono::milliseconds(50));
    ASSERT_EQ(Window(), &window);
    EXPECT_EQ(app().frameprogress, nullptr);
    // Removing the progress window re-enables the feedback window, so the user can send again.
    EXPECT_TRUE(window.IsEnabled());
    EXPECT_EQ(window.emailField->GetValue(), wxS("me@example.com"));
    EXPECT_EQ(window.messageField->GetValue(), wxS("It broke."));
}

// The progress window belongs to the feedback while its request runs: the
// end of another flow does not close it, so the feedback window stays
// blocked. A feedback window closed before its answer comes gets no answer:
// the late answer is dropped.
TEST_F(FramefeedbackTest, TheProgressAndTheAnswerBelongToTheFeedback)
{
    StartService();
    Misbehaviour slow;
    // Each answer is held back for 800 ms, long enough for the events below to arrive first.
    slow.mode = "delay";
    slow.delayMs = 800;
    service->Misbehave(slow);
    Framefeedback& window = OpenFrom(wxS("Report a Problem"));
    Fill(window, wxS("me@example.com"), Problem, wxS("It broke."));
    Click(window.sendButton);
    ASSERT_NE(app().frameprogress, nullptr);

    // An open ends meanwhile with a document that does not parse; the main
    // window closes the progress of its own flows.
    wxEVENT done(Frame::EventId);
    done.SetStringParam(wxS("cmd"), wxS("opendone"));
    done.SetStringParam(wxS("action"), wxS("parsexml"));
    // A string that does not parse as XML.
    done.SetPointerParam(wxS("xmldata"), new std::string("no markup at all"));
    frame().Events(done);
    // The frame's end of flow leaves the feedback's progress window in place, and the feedback
    // window stays disabled behind it.
    EXPECT_NE(app().frameprogress, nullptr);
    EXPECT_FALSE(window.IsEnabled());

    // Sends the application the feedback window's closing notice directly, while the request is
    // still pending.
    wxEVENT closed(App::EventId);
    closed.SetStringParam(wxS("cmd"), wxS("feedbackdone"));
    app().Events(closed);
    EXPECT_EQ(app().framefeedback, nullptr);
    EXPECT_EQ(app().frameprogress, nullptr);
    // The request still reaches the service. The extra 1.5 s, well past the 800 ms delay, gives
    // the answer time to arrive and be dropped without a box.
    ASSERT_TRUE(RunUntil([this] { return !service->Requests().empty(); }, std::chrono::seconds(20)));
    RunFor(std::chrono::milliseconds(1500));
    EXPECT_TRUE(dialogs.shown.empty());
}

// Any answer but "OK" is only reported; the user may send again.
TEST_F(FramefeedbackTest, AnyOtherAnswerIsReportedWithoutABox)
{
    Framefeedback& window = OpenFrom(wxS("Report a Problem"));
    // Posted straight to the window with no service involved: the rc parameter is 0, but the XML
    // reply carries an rc other than OK.
    wxEVENT answer(Framefeedback::EventId);
    answer.SetStringParam(wxS("cmd"), wxS("fobbetfeedbackack"));
    answer.SetLongParam(wxS("rc"), 0);
    auto* response = new XmlData;
    response->attributes[wxS("_name")] = wxS("tessarin");
    response->attributes[wxS("rc")] = wxS("SERVER_invalidcmd");
    answer.SetXmlData(response);
    window.Events(answer);
    // The only trace is one logged error line that names the command and the reply's rc.
    EXPECT_EQ(Collected(),
        std::vector<std::string>{"_TSMSG_error_TSMSG_fobbetfeedbackack error invalid xmlrc=SERVER_invalidcmd_TSMSG_"});
    EXPECT_TRUE(dialogs.shown.empty());
    RunFor(std::chrono::milliseconds(50));
    // The window is still open after the event loop runs, so another send is possible.
    EXPECT_EQ(Window(), &window);
}

}  // namespace
