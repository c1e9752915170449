#pragma once

#include "ui/app/App.h"

#include <vector>

// The real application object, except that ending the process is recorded
// rather than done.
class TestApp : public App {
public:
    std::vector<int> terminations;

    using App::DeletePendingObjects;

protected:
    void TerminateProcess(int status) override { terminations.push_back(status); }
    void InstallCrashHandler() override {}
};
