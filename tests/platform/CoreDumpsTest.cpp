#include "platform/CoreDumps.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

// A child that may dump core (limit raised as far as allowed, in a folder it
// can write) switches core dumps off and aborts: it leaves no core.
TEST(CoreDumpsTest, AnAbortAfterwardsLeavesNoCore)
{
    TempHome home;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_CORE, &limit);
        if (chdir(home.Path().c_str()) != 0 || !DisableCoreDumps())
            _exit(1);
        rlimit after{};
        getrlimit(RLIMIT_CORE, &after);
        if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0 || after.rlim_cur != 0 || after.rlim_max != 0)
            _exit(2);
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(SIGABRT, WTERMSIG(status));
    EXPECT_FALSE(WCOREDUMP(status));
}
