#pragma once

#include "messaging/XmlData.h"
#include "messaging/wxEVENT.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

// wxWidgets is set up once per test program: worker threads and the
// application object's pending-event queue need it.
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(wxInitialize());
        // Requests to the local service must never go through a proxy named
        // in the environment.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    }
    void TearDown() override { wxUninitialize(); }
};

inline ::testing::Environment* const wxTestEnvironment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// Gives pending events to their handlers, as the GUI's idle processing does.
inline void DispatchPendingEvents()
{
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
}

// Plays a window that receives the pipeline's replies with one event id, and
// keeps them (and the parsed responses they hand over) in arrival order.
class ReplyRecorder : public wxEvtHandler {
public:
    explicit ReplyRecorder(int eventId = 18) { Bind(wxEVT_MESSAGE, &ReplyRecorder::Events, this, eventId); }
    ~ReplyRecorder() override { DeletePendingEvents(); }

    struct Reply {
        wxString command;
        std::unique_ptr<wxEVENT> message;
        std::unique_ptr<XmlData> response;  // "_xmldata", taken over
    };

    // Dispatches pending events until count replies arrived or time is up.
    bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            DispatchPendingEvents();
            if (replies.size() >= count)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            wxMilliSleep(2);
        }
    }

    // Keeps dispatching for a while, to see that nothing more arrives.
    void Settle(std::chrono::milliseconds duration = std::chrono::milliseconds(300))
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            DispatchPendingEvents();
            wxMilliSleep(5);
        }
    }

    std::vector<Reply> replies;

private:
    void Events(wxEVENT& message)
    {
        Reply reply;
        reply.command = message.GetStringParam(wxS("cmd"));
        if (message.pointers.count(wxS("_xmldata")) != 0)
            reply.response.reset(static_cast<XmlData*>(message.TakePointerParam(wxS("_xmldata"))));
        reply.message.reset(new wxEVENT(message));
        replies.push_back(std::move(reply));
    }
};
