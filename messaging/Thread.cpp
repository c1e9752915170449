/*
 * A worker thread that takes messages from a queue, either its pool's shared queue or one of its
 * own, and hands each to ProcessMsg until that returns false. The constructor chooses the queue
 * and starts the thread at once. Entry waits in slices of ReceiveTimeoutMs so that a destroy
 * request is noticed, and wipes every message after use. Stop joins the thread, and posts "exit"
 * itself only to a queue of its own.
 */
#include "messaging/Thread.h"

#include "app/Diagnostics.h"
#include "messaging/MessageQueue.h"
#include "messaging/Threads.h"
#include "messaging/wxEVENT.h"
#include "platform/CrashHandler.h"

namespace {

// How long one wait for a message lasts before the thread looks at its
// cancellation state again.
const long ReceiveTimeoutMs = 1000;

}  // namespace

Thread::Thread(Threads* owner, const wxString& name) : wxThread(wxTHREAD_JOINABLE), m_owner(owner), m_name(name)
{
    // A pooled thread shares the pool's queue, so whichever thread is free takes the next message.
    if (owner) {
        m_queue = &owner->Queue();
    } else {
        m_ownQueue = std::make_unique<MessageQueue>();
        ReportError(m_ownQueue->IsOk(), wxS("Could not create message queue"));
        m_queue = m_ownQueue.get();
    }
    if (Create() != wxTHREAD_NO_ERROR) {
        ReportError(false, wxS("Could not create thread"));
        return;
    }
    if (Run() != wxTHREAD_NO_ERROR) {
        ReportError(false, wxS("Could not run thread"));
        return;
    }
    // Set only once Run has succeeded, so Stop never waits on a thread that never started.
    m_running = true;
}

Thread::~Thread()
{
    Stop();
}

bool Thread::Post(const wxString& command, wxEVENT& message)
{
    if (!m_ownQueue)
        return false;
    message.SetStringParam(wxS("cmd"), command);
    return m_ownQueue->Post(message) == MessageQueue::NoError;
}

void Thread::Stop()
{
    // The destructor calls Stop again, so a second call returns here.
    if (!m_running || m_joined)
        return;
    if (m_ownQueue) {
        wxEVENT exit(0);
        Post(wxS("exit"), exit);
    }
    Wait();
    m_joined = true;
}

wxThread::ExitCode Thread::Entry()
{
    CrashHandler::PrepareThread();
    wxEVENT message(1);
    while (!TestDestroy()) {
        const MessageQueue::Result result = m_queue->Receive(message, ReceiveTimeoutMs);
        if (result != MessageQueue::NoError && result != MessageQueue::Timeout)
            ReportError(false, wxS("Message queue error received in thread"));
        // Checked again after the wait, so a message taken just as destruction was asked for is
        // not processed.
        if (TestDestroy())
            break;
        if (result != MessageQueue::NoError)
            continue;
        const bool goOn = ProcessMsg(message);
        // A request may carry a secret (the service's login hash): it must
        // not wait here in memory for the next one.
        message.Wipe();
        if (!goOn)
            break;
    }
    return nullptr;
}

bool Thread::ProcessMsg(wxEVENT& message)
{
    if (m_owner)
        return m_owner->ProcessMsg(message);
    const wxString command = message.GetStringParam(wxS("cmd"));
    // Only "exit" ends an own-queue thread; any other command is reported and ignored, and an
    // empty one is ignored silently.
    if (command == wxS("exit"))
        return false;
    if (!command.empty())
        ReportError(false, wxString::Format(wxS("Thread received invalid cmd=%s"), command));
    return true;
}
