#pragma once

#include <wx/string.h>
#include <wx/thread.h>

#include <map>
#include <memory>

class MessageQueue;
class Thread;
class wxEVENT;

// A pool of worker threads sharing one message queue. A subclass decides
// what a message means in ProcessMsg, which runs on the pool's threads,
// possibly two at a time: it must be reentrant and guard shared state with
// `lock`.
//
// A subclass's destructor must call Stop() first, so that no thread is still
// inside its ProcessMsg while its members are destroyed.
class Threads {
public:
    explicit Threads(const wxString& poolName, int threadCount = 2);
    virtual ~Threads();
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

    // Sets "cmd" and queues a copy of message; the sender keeps its own.
    void Post(const wxString& command, wxEVENT& message);

    // False ends the thread that took the message ("exit").
    virtual bool ProcessMsg(wxEVENT& message);

    const wxString& Name() const { return m_name; }
    MessageQueue& Queue() { return *m_queue; }

protected:
    // Posts one "exit" per thread and joins them all. A thread busy with a
    // message finishes it first. Safe to call more than once.
    void Stop();

    wxCriticalSection lock;

private:
    wxString m_name;
    std::unique_ptr<MessageQueue> m_queue;
    std::map<int, Thread*> m_threads;
};
