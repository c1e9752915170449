/*
 * Exercises wxEVENT, the message event that keeps separate keyed tables of string, long and
 * pointer parameters. The tests cover cloning, typed get and take, reports for missing keys,
 * posting across threads and reply delivery. The fixture installs RecordingApp as the application
 * instance. Each test posts with PostToHandler or PostReply and then drains the queue with
 * app.ProcessPendingEvents, so delivery happens only at that call. Receiver handlers bound to one
 * id record a copy of every message they get, and Collected from DiagnosticsFixture shows which
 * error reports were written.
 */
#include "messaging/wxEVENT.h"

#include "messaging/ReplyTargets.h"
#include "messaging/XmlData.h"

#include "tests/support/DiagnosticsFixture.h"

#include <wx/app.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace {

// An address that does not fit in 32 bits.
void* const kWideAddress = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7ffd12345678ULL));

// Records every message of one event id.
class Receiver : public wxEvtHandler {
public:
    // Binding with eventId as the id filter means Events sees only messages with that id; a
    // message with any other id passes this handler by.
    explicit Receiver(int eventId) { Bind(wxEVT_MESSAGE, &Receiver::Events, this, eventId); }
    // Kept in arrival order, and push_back stores a copy, so each entry outlives the queued event
    // it came from.
    std::vector<wxEVENT> received;

private:
    void Events(wxEVENT& message) { received.push_back(message); }
};

// This is the application object, and an unhandled message ends up here; it records the cmd string
// of each id-1 message that reaches it.
class RecordingApp : public wxAppConsole {
public:
    RecordingApp() { Bind(wxEVT_MESSAGE, &RecordingApp::Events, this, 1); }
    bool OnInit() override { return true; }
    std::vector<wxString> commands;

private:
    void Events(wxEVENT& message) { commands.push_back(message.GetStringParam(wxS("cmd"))); }
};

// Pending events are queued through the application object, so every test
// runs with one installed.
class wxEVENTTest : public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        // The instance is set after the base SetUp and cleared before the base TearDown, so no
        // test leaves wx pointing at the fixture's app member once it is destroyed.
        wxApp::SetInstance(&app);
    }
    void TearDown() override
    {
        wxApp::SetInstance(nullptr);
        DiagnosticsFixture::TearDown();
    }

    RecordingApp app;
};

}  // namespace

TEST_F(wxEVENTTest, CloneCopiesEverythingAndSharesNothing)
{
    wxEVENT source(18);
    source.SetStringParam(wxS("email"), wxString::FromUTF8("usér@example.com"));
    source.SetLongParam(wxS("rc"), 2);
    // The address needs more than 32 bits, so a pointer table that cut it down would fail the
    // equality check on the source below.
    source.SetPointerParam(wxS("__datavector"), kWideAddress);

    // Clone returns a wxEvent pointer that the caller owns; unique_ptr frees it, and dynamic_cast
    // checks that its dynamic type is still wxEVENT.
    std::unique_ptr<wxEvent> cloned(source.Clone());
    auto* clone = dynamic_cast<wxEVENT*>(cloned.get());
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(wxEVT_MESSAGE, clone->GetEventType());
    EXPECT_EQ(18, clone->GetId());
    EXPECT_TRUE(clone->IsCommandEvent());
    EXPECT_TRUE(clone->ShouldPropagate());
    EXPECT_EQ(source.strings, clone->strings);
    EXPECT_EQ(source.longs, clone->longs);
    EXPECT_EQ(source.pointers, clone->pointers);

    clone->SetStringParam(wxS("email"), wxS("changed"));
    clone->SetLongParam(wxS("rc"), 0);
    // Taking removes the entry from the clone only; the source must still return kWideAddress.
    clone->TakePointerParam(wxS("__datavector"));
    // A copy-constructed event is cleared as well, to show that a copy's string table is separate
    // from the source's too.
    wxEVENT copy(source);
    copy.strings.clear();

    EXPECT_EQ(wxString::FromUTF8("usér@example.com"), source.GetStringParam(wxS("email")));
    EXPECT_EQ(2, source.GetLongParam(wxS("rc")));
    EXPECT_EQ(kWideAddress, source.GetPointerParam(wxS("__datavector")));
    // No read above touched a missing key, so no diagnostic may have been written.
    EXPECT_TRUE(Collected().empty());
}

TEST_F(wxEVENTTest, ParametersLiveInTheirOwnTables)
{
    wxEVENT message;
    Receiver caller(15);
    // SetCaller spreads its arguments over the typed tables: the id goes under _eventid, the
    // callback name under _callbackdone, and the caller under _caller, which GetCaller resolves
    // back to the handler.
    message.SetCaller(&caller, 15, wxS("opendone"));
    message.SetXmlData(static_cast<XmlData*>(kWideAddress));
    // INT32_MIN checks that the long table keeps the most negative 32-bit value intact.
    message.SetLongParam(wxS("bytestotal"), INT32_MIN);

    EXPECT_EQ(&caller, message.GetCaller());
    EXPECT_EQ(15, message.GetLongParam(wxS("_eventid")));
    EXPECT_EQ(wxS("opendone"), message.GetStringParam(wxS("_callbackdone")));
    EXPECT_EQ(kWideAddress, message.GetPointerParam(wxS("_xmldata")));
    EXPECT_EQ(INT32_MIN, message.GetLongParam(wxS("bytestotal")));
    for (const wxChar* key : {wxS("_caller"), wxS("_eventid"), wxS("_callbackdone"), wxS("_xmldata")})
        EXPECT_TRUE(message.HasParam(key)) << key;
    EXPECT_FALSE(message.HasParam(wxS("cmd")));
    // The caller is named by its number, not by its address.
    EXPECT_EQ(0u, message.pointers.count(wxS("_caller")));

    // Take returns the value and removes the key, so HasParam turns false for both afterwards.
    EXPECT_EQ(kWideAddress, message.TakePointerParam(wxS("_xmldata")));
    EXPECT_EQ(INT32_MIN, message.TakeLongParam(wxS("bytestotal")));
    EXPECT_FALSE(message.HasParam(wxS("_xmldata")));
    EXPECT_FALSE(message.HasParam(wxS("bytestotal")));
    EXPECT_TRUE(Collected().empty());
}

TEST_F(wxEVENTTest, MissingParametersAreReportedAndEmpty)
{
    wxEVENT message;
    // n holds a string, so reading it as a long still counts as missing: each table is looked up
    // only by its own type.
    message.SetStringParam(wxS("n"), wxS("a string, not a number"));
    struct Case {
        std::function<bool()> readsEmpty;
        std::string report;
    };
    // Each case reads a key that is absent from the table it asks. It expects the empty value
    // (empty string, 0 or nullptr) and one error line naming that table and key. GetCaller reports
    // a long lookup of _caller, because the caller is held by number.
    const Case cases[] = {
        {[&] { return message.GetStringParam(wxS("cmd")).empty(); }, "Missing string parameter key=cmd"},
        {[&] { return message.GetLongParam(wxS("n")) == 0; }, "Missing long parameter key=n"},
        {[&] { return message.TakeLongParam(wxS("rc")) == 0; }, "Missing long parameter key=rc"},
        {[&] { return message.GetPointerParam(wxS("_xmldata")) == nullptr; }, "Missing pointer parameter key=_xmldata"},
        {[&] { return message.TakePointerParam(wxS("_caller")) == nullptr; }, "Missing pointer parameter key=_caller"},
        {[&] { return message.GetCaller() == nullptr; }, "Missing long parameter key=_caller"},
    };
    for (const Case& c : cases) {
        // Clearing before each case makes the comparison see only that case's report.
        Diagnostics::Instance().ClearCollected();
        EXPECT_TRUE(c.readsEmpty()) << c.report;
        EXPECT_EQ(std::vector<std::string>{"_TSMSG_error_TSMSG_" + c.report + "_TSMSG_"}, Collected());
    }
    // Failed reads, takes included, add nothing to the tables; only n remains.
    EXPECT_EQ(1u, message.strings.size());
}

TEST_F(wxEVENTTest, PostedCloneArrivesWhenPendingEventsRun)
{
    Receiver window(18);
    wxEVENT reply(18);
    reply.SetLongParam(wxS("rc"), 0);

    // PostToHandler writes the command into the passed event under cmd and queues a copy, so
    // setting rc to 2 afterwards does not change what is delivered.
    wxEVENT::PostToHandler(&window, reply, wxS("fobbetgetdataack"));
    EXPECT_EQ(wxS("fobbetgetdataack"), reply.GetStringParam(wxS("cmd")));
    reply.SetLongParam(wxS("rc"), 2);
    EXPECT_TRUE(window.received.empty());

    // Posting from another thread only queues the event; delivery still waits for
    // ProcessPendingEvents on this thread.
    std::thread worker([&window] {
        wxEVENT fromThread(18);
        wxEVENT::PostToHandler(&window, fromThread, wxS("progress"));
    });
    worker.join();
    wxEVENT ignored(2);
    // Id 2 matches neither window's id 18 nor the application's id 1, so nothing records it.
    wxEVENT::PostToHandler(&window, ignored, wxS("other id"));
    // A null handler receives nothing, yet cmd is still written into the event, as the check on
    // ignored shows.
    wxEVENT::PostToHandler(nullptr, ignored, wxS("nobody"));
    app.ProcessPendingEvents();

    // Only the two id-18 messages arrive, in posting order, and the first carries rc 0 as it was
    // at posting time.
    ASSERT_EQ(2u, window.received.size());
    EXPECT_EQ(wxS("fobbetgetdataack"), window.received[0].GetStringParam(wxS("cmd")));
    EXPECT_EQ(0, window.received[0].GetLongParam(wxS("rc")));
    EXPECT_EQ(wxS("progress"), window.received[1].GetStringParam(wxS("cmd")));
    EXPECT_EQ(wxS("nobody"), ignored.GetStringParam(wxS("cmd")));
}

// A reply reaches its caller only while the caller is there: one destroyed,
// or closed and waiting to be destroyed, gets nothing, and what the reply
// carried is freed (checked under AddressSanitizer and its leak check). A
// new handler at the freed address is not taken for the caller.
TEST_F(wxEVENTTest, AReplyReachesOnlyACallerThatIsStillThere)
{
    enum class Caller { Live, Destroyed, Closed };
    for (const Caller state : {Caller::Live, Caller::Destroyed, Caller::Closed}) {
        SCOPED_TRACE(static_cast<int>(state));
        auto caller = std::make_unique<Receiver>(18);
        wxEVENT request;
        request.SetCaller(caller.get(), 18, wxS("fobbetgetdataack"));
        EXPECT_EQ(request.GetCaller(), caller.get());
        if (state == Caller::Destroyed)
            caller = std::make_unique<Receiver>(18);
        if (state == Caller::Closed)
            ReplyTargets::Forget(caller.get());

        // Only rounds whose reply should go nowhere attach heap data, so the leak check shows
        // PostReply frees it when no caller remains.
        const bool owned = state != Caller::Live;
        std::thread worker([&request, owned] {
            wxEVENT reply;
            reply.SetLongParam(wxS("rc"), 0);
            if (owned) {
                reply.SetXmlData(new XmlData);
                reply.SetPointerParam(wxS("xmldata"), new std::string("decrypted document"));
            }
            // PostReply reports success in all three states, so a caller that has gone is not a
            // failure for the sender.
            EXPECT_TRUE(request.PostReply(wxS("_callbackdone"), reply));
        });
        worker.join();
        app.ProcessPendingEvents();

        if (state == Caller::Live) {
            ASSERT_EQ(caller->received.size(), 1u);
            EXPECT_EQ(caller->received[0].GetStringParam(wxS("cmd")), wxS("fobbetgetdataack"));
            EXPECT_EQ(caller->received[0].GetId(), 18);
        } else {
            EXPECT_TRUE(caller->received.empty());
            // After a dropped reply the request no longer resolves any caller.
            EXPECT_EQ(request.GetCaller(), nullptr);
        }
    }
    EXPECT_TRUE(Collected().empty());
}

// A message its handler does not take goes on to the application object.
TEST_F(wxEVENTTest, UnhandledMessageReachesTheApplication)
{
    // The window listens on id 15 but the message has id 1, so it passes the window and lands in
    // RecordingApp's id-1 handler.
    Receiver window(15);
    wxEVENT message(1);
    wxEVENT::PostToHandler(&window, message, wxS("feedbackdone"));
    app.ProcessPendingEvents();

    EXPECT_TRUE(window.received.empty());
    EXPECT_EQ(std::vector<wxString>{wxS("feedbackdone")}, app.commands);
}
