/*
 * A pool of worker threads sharing one queue. Post stamps the command as "cmd" and queues the
 * message; any free thread takes it and calls ProcessMsg. Stop ends the pool by posting one "exit"
 * per thread, then joining and deleting each thread.
 */
#include "messaging/Threads.h"

#include "app/Diagnostics.h"
#include "messaging/MessageQueue.h"
#include "messaging/Thread.h"
#include "messaging/wxEVENT.h"

Threads::Threads(const wxString& poolName, int threadCount)
    : m_name(poolName), m_queue(std::make_unique<MessageQueue>())
{
    ReportError(m_queue->IsOk(), wxS("Could not create message queue"));
    for (int index = 0; index < threadCount; ++index)
        m_threads[index] = new Thread(this, wxString::Format(wxS("%s%d"), poolName, index));
}

Threads::~Threads()
{
    Stop();
}

void Threads::Post(const wxString& command, wxEVENT& message)
{
    message.SetStringParam(wxS("cmd"), command);
    ReportError(m_queue->Post(message) == MessageQueue::NoError, wxS("Could not post message to message queue"));
}

bool Threads::ProcessMsg(wxEVENT&)
{
    // This base version ends whichever thread took the message.
    return false;
}

// Whichever thread takes an "exit" ends, so as many "exit" messages as
// threads end them all.
void Threads::Stop()
{
    // Empty after a first Stop, so the destructor's call after a subclass's returns at once.
    if (m_threads.empty())
        return;
    for (size_t i = 0; i < m_threads.size(); ++i) {
        wxEVENT exit(0);
        Post(wxS("exit"), exit);
    }
    for (auto& entry : m_threads) {
        entry.second->Stop();
        delete entry.second;
    }
    m_threads.clear();
}
