#include "platform/SideBySide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Both run, the second on another thread, and both are done on return.
TEST(SideBySideTest, BothRunTheSecondOnAThreadOfItsOwn)
{
    std::thread::id firstThread;
    std::thread::id secondThread;
    RunSideBySide(
        [&] { firstThread = std::this_thread::get_id(); }, [&] { secondThread = std::this_thread::get_id(); });
    EXPECT_EQ(firstThread, std::this_thread::get_id());
    EXPECT_NE(secondThread, std::thread::id());
    EXPECT_NE(secondThread, firstThread);
}

// An exception of either side reaches the caller, and only once the other
// side has ended: nothing is left running on what the caller unwinds.
TEST(SideBySideTest, AFailureOfEitherSideIsThrownOnceBothAreDone)
{
    std::atomic<bool> otherDone{false};
    auto slow = [&otherDone] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        otherDone = true;
    };
    auto fail = [] { throw std::runtime_error("failed"); };

    EXPECT_THROW(RunSideBySide(slow, fail), std::runtime_error);
    EXPECT_TRUE(otherDone);
    otherDone = false;
    EXPECT_THROW(RunSideBySide(fail, slow), std::runtime_error);
    EXPECT_TRUE(otherDone);
}

}  // namespace
