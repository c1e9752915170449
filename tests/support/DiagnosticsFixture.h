#pragma once

#include "app/Diagnostics.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A private home and a clean reporting state for every test; the reporting
// path is process-wide.
class DiagnosticsFixture : public TempHomeTest {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        Diagnostics& diagnostics = Diagnostics::Instance();
        diagnostics.SetDebugLog(false);
        diagnostics.CloseDebugLog();
        diagnostics.SetDebugPrompt(nullptr);
        diagnostics.SetDebuggerProbe([] { return false; });
        diagnostics.ClearCollected();
    }

    // The collected entries without their leading seconds.
    static std::vector<std::string> Collected()
    {
        std::vector<std::string> entries;
        for (const wxString& entry : Diagnostics::Instance().CollectedMessages()) {
            const std::string text = entry.utf8_string();
            entries.push_back(text.substr(text.find("_TSMSG_")));
        }
        return entries;
    }
};
