/*
 * Helpers shared by the benchmark programs: timing and medians, the age of this process read from
 * /proc, re-launching under Xvfb, running a child copy of a benchmark and collecting its
 * "name=value" figures, and a throwaway XDG home. The functions share no state. MakePrivateHome
 * changes this process's environment, which later children inherit.
 */
#include "bench/BenchSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    // For an even count this picks the upper middle: {4,1,3,2} sorts to 1,2,3,4 and index 4/2=2
    // gives 3.
    return values[values.size() / 2];
}

double MedianOf(int runs, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(Milliseconds(start));
    }
    return Median(times);
}

double MillisecondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22 (starttime, in clock ticks since boot) counts from after the
    // command name, which may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long startTicks = 0;
    // After the ")" the first token is field 3, so counting starts at 3.
    for (int index = 3; fields >> field; ++index) {
        if (index == 22) {
            startTicks = std::stoull(field);
            break;
        }
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    // Start ticks become milliseconds through the clock-tick rate: 500 ticks at 100 per second is
    // 5000 ms since boot, subtracted from the boot-time clock now.
    return nowMs - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool EnsureDisplay(const char* program)
{
    if (std::getenv("DISPLAY"))
        return true;
    // On success execlp replaces this process, so the lines after it run only when xvfb-run could
    // not be started.
    execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp", program,
        static_cast<char*>(nullptr));
    std::perror("xvfb-run");
    return false;
}

double ChildFigures::Get(const std::string& key) const
{
    for (const auto& value : values)
        if (value.first == key)
            return value.second;
    return -1;
}

bool RunChild(const char* program, const char* mode, const std::string& argument, ChildFigures& figures)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], STDOUT_FILENO);
        close(pipeFd[0]);
        close(pipeFd[1]);
        execl(program, program, mode, argument.c_str(), static_cast<char*>(nullptr));
        // _exit leaves at once without running this copy's exit handlers or flushing stdio buffers
        // it inherited from the parent.
        _exit(127);
    }
    close(pipeFd[1]);
    std::string output;
    char chunk[4096];
    ssize_t n;
    // The pipe is drained before waitpid, because a child that fills the pipe would block on write
    // while the parent waited for it to end.
    while ((n = read(pipeFd[0], chunk, sizeof chunk)) > 0)
        output.append(chunk, static_cast<size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            figures.values.emplace_back(line.substr(0, eq), std::atof(line.c_str() + eq + 1));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string MakePrivateHome(std::string pattern)
{
    // mkdtemp rewrites the XXXXXX in place, so pattern holds the real folder name from here on.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return std::string();
    }
    for (const char* variable : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        setenv(variable, (pattern + "/" + variable).c_str(), 1);
    return pattern;
}

void RemovePrivateHome(const std::string& home)
{
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
