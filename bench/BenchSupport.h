#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

// Milliseconds since start.
double Milliseconds(Clock::time_point start);

// The middle value (the upper one of an even count); -1 for none.
double Median(std::vector<double> values);
// The median time of running run the given number of times.
double MedianOf(int runs, const std::function<void()>& run);

// Milliseconds since the kernel started this process (so loading the shared
// libraries counts).
double MillisecondsSinceProcessStart();

// Makes a fresh folder from pattern (ending in XXXXXX) and points the XDG
// state, config and data folders into it, so a benchmark reads and writes
// nothing of the user's; the folder, or "" when it could not be made.
std::string MakePrivateHome(std::string pattern);
// Removes such a folder with everything in it; no shell sees its name.
void RemovePrivateHome(const std::string& home);

// Without a display, runs program again under a private X server
// (xvfb-run) and does not return; it returns false only when that could not
// be started. With a display it returns true at once.
bool EnsureDisplay(const char* program);

// Figures a benchmark measures in a fresh process of its own (so that peak
// memory and cold timings are not coloured by earlier runs): the child prints
// "name=value" lines, the parent collects them.
struct ChildFigures {
    std::vector<std::pair<std::string, double>> values;

    // The value printed under key, or -1 when the child printed none.
    double Get(const std::string& key) const;
};

// Runs program with the two arguments, collects its figures and tells whether
// it exited with 0.
bool RunChild(const char* program, const char* mode, const std::string& argument, ChildFigures& figures);
