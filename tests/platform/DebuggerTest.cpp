#include "platform/Debugger.h"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

// The child asks to be traced by this process and reports what it sees.
TEST(DebuggerTest, DetectsATracerAndItsAbsence)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool before = IsDebuggerAttached();
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        const bool after = IsDebuggerAttached();
        _exit(!before && after ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "ptrace is not allowed here";
    EXPECT_EQ(0, WEXITSTATUS(status));
}
