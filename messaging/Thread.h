#pragma once

#include <wx/string.h>
#include <wx/thread.h>

#include <memory>

class MessageQueue;
class Threads;
class wxEVENT;

// One worker thread. With an owner pool it takes messages from the pool's
// queue and hands them to the pool's ProcessMsg; without one it has a queue
// of its own. It ends when it takes an "exit" message.
class Thread : public wxThread {
public:
    // Starts the thread at once. A failure to create or start it is reported
    // and the thread simply does not run.
    Thread(Threads* owner, const wxString& name);
    ~Thread() override;

    const wxString& Name() const { return m_name; }
    bool IsRunning() const { return m_running; }

    // Only for a thread with its own queue: sets "cmd" and queues a copy.
    bool Post(const wxString& command, wxEVENT& message);

    // Posts "exit" to the thread's own queue (when it has one) and waits for
    // the thread to end. A pool posts its "exit" messages itself, then calls
    // this for each of its threads.
    void Stop();

protected:
    ExitCode Entry() override;
    virtual bool ProcessMsg(wxEVENT& message);

private:
    Threads* m_owner;
    wxString m_name;
    std::unique_ptr<MessageQueue> m_ownQueue;
    MessageQueue* m_queue = nullptr;
    bool m_running = false;
    bool m_joined = false;
};
