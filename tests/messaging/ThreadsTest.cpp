/*
 * Tests the messaging threads: MessageQueue copying and order, a Threads pool whose threads share
 * one queue, and a lone Thread's handling of commands. RecordingPool logs each message's "n" into
 * a Record held by shared pointer, so the test can still read it once the pool is destroyed. The
 * Record's mutex and condition variable let the test wait for counts and let "block" messages wait
 * for one another. Diagnostics are checked through Collected().
 */
#include "messaging/Threads.h"
#include "messaging/MessageQueue.h"
#include "messaging/Thread.h"
#include "tests/messaging/PipelineHarness.h"
#include "tests/support/DiagnosticsFixture.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace {

using namespace std::chrono_literals;

// What a pool's threads took; shared so it outlives the pool.
struct Record {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int32_t> taken;
    // How many "block" messages have started.
    int inside = 0;
    // Set when a "block" message saw two of them in progress together.
    bool overlapped = false;
};

// Records what its threads take. "block" waits until two messages are being
// processed at once (or gives up after a few seconds); "slow" takes a while.
class RecordingPool : public Threads {
public:
    explicit RecordingPool(std::shared_ptr<Record> record) : Threads(wxS("recording")), m_record(std::move(record)) {}
    ~RecordingPool() override { Stop(); }

    bool ProcessMsg(wxEVENT& message) override
    {
        const wxString command = message.GetStringParam(wxS("cmd"));
        // "exit" returns false and is not recorded.
        if (command == wxS("exit"))
            return false;
        Record& record = *m_record;
        std::unique_lock<std::mutex> guard(record.lock);
        if (command == wxS("block")) {
            ++record.inside;
            record.changed.notify_all();
            // A single thread would wait the full 5 seconds here and leave overlapped false; two
            // threads let both messages see inside reach 2.
            if (record.changed.wait_for(guard, 5s, [&record] { return record.inside >= 2; }))
                record.overlapped = true;
        }
        if (command == wxS("slow")) {
            // The lock is dropped for the sleep so other threads and WaitForTaken are not held up
            // by it.
            guard.unlock();
            wxMilliSleep(300);
            guard.lock();
        }
        record.taken.push_back(message.GetLongParam(wxS("n")));
        record.changed.notify_all();
        return true;
    }

    bool WaitForTaken(size_t count)
    {
        Record& record = *m_record;
        std::unique_lock<std::mutex> guard(record.lock);
        return record.changed.wait_for(guard, 10s, [&] { return record.taken.size() >= count; });
    }

private:
    std::shared_ptr<Record> m_record;
};

class ThreadsTest : public DiagnosticsFixture {};

}  // namespace

TEST_F(ThreadsTest, QueueHandsOutCopiesOldestFirstAndTimesOut)
{
    MessageQueue queue;
    ASSERT_TRUE(queue.IsOk());
    wxEVENT target(7);
    // An empty queue gives Timeout after the wait of 20.
    EXPECT_EQ(queue.Receive(target, 20), MessageQueue::Timeout);

    for (int32_t n : {1, 2}) {
        wxEVENT message(0);
        message.SetLongParam(wxS("n"), n);
        message.SetStringParam(wxS("cmd"), wxS("work"));
        ASSERT_EQ(queue.Post(message), MessageQueue::NoError);
        message.SetLongParam(wxS("n"), 99);  // the queue keeps its own copy
    }
    for (int32_t n : {1, 2}) {
        ASSERT_EQ(queue.Receive(target, 20), MessageQueue::NoError);
        EXPECT_EQ(target.GetLongParam(wxS("n")), n);
        EXPECT_EQ(target.GetId(), 7);  // the target keeps its own event id
    }
    EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(ThreadsTest, PoolThreadsShareTheQueueAndWorkAtTheSameTime)
{
    auto record = std::make_shared<Record>();
    RecordingPool pool(record);
    // The two "block" messages finish quickly only if two threads hold them at the same time.
    for (int32_t n = 0; n < 2; ++n) {
        wxEVENT message(0);
        message.SetLongParam(wxS("n"), n);
        pool.Post(wxS("block"), message);
    }
    for (int32_t n = 2; n < 20; ++n) {
        wxEVENT message(0);
        message.SetLongParam(wxS("n"), n);
        pool.Post(wxS("work"), message);
    }
    ASSERT_TRUE(pool.WaitForTaken(20));
    EXPECT_TRUE(record->overlapped);
    // Twenty distinct values show no message was taken twice and none was lost.
    const std::set<int32_t> distinct(record->taken.begin(), record->taken.end());
    EXPECT_EQ(distinct.size(), 20u);
    EXPECT_TRUE(Collected().empty());
}

TEST_F(ThreadsTest, StoppingAPoolLetsABusyThreadFinishItsMessage)
{
    auto record = std::make_shared<Record>();
    {
        RecordingPool pool(record);
        wxEVENT message(0);
        message.SetLongParam(wxS("n"), 5);
        pool.Post(wxS("slow"), message);
        // The sleep gives a thread time to take the message before the destructor stops the pool.
        wxMilliSleep(50);
    }  // the destructor joins both threads after the slow message is done
    EXPECT_EQ(record->taken, std::vector<int32_t>{5});
}

TEST_F(ThreadsTest, ThreadWithoutOwnerIgnoresEmptyCommandsAndReportsUnknownOnes)
{
    Thread thread(nullptr, wxS("lonely0"));
    ASSERT_TRUE(thread.IsRunning());
    for (const char* command : {"", "bogus"}) {
        wxEVENT message(0);
        ASSERT_TRUE(thread.Post(wxString::FromUTF8(command), message));
    }
    thread.Stop();  // posts "exit" and joins: both earlier messages are done
    // The empty command leaves no diagnostic; "bogus" leaves exactly one error.
    EXPECT_EQ(Collected(), std::vector<std::string>{"_TSMSG_error_TSMSG_Thread received invalid cmd=bogus_TSMSG_"});
}
