#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

// Milliseconds since start.
double Milliseconds(Clock::time_point start);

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
