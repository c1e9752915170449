/*
 * Checks the progress window that the application shows over the main window. Showing it twice
 * leaves a single shown window with no caption and no taskbar entry, parented to the main frame,
 * with its banner and a 0–100 gauge. The gauge steps by 2 and wraps to 0. The event handler
 * reports only commands it does not know. Each test drives the window through the fixture's app()
 * and the event loop.
 */
#include "ui/progress/Frameprogress.h"

#include "messaging/wxEVENT.h"
#include "tests/ui/support/AppFixture.h"
#include "ui/main/Frame.h"

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/statbmp.h>

namespace {

using FrameprogressTest = AppFixture;

int ProgressWindowsShown()
{
    int count = 0;
    for (const wxWindow* window : wxTopLevelWindows)
        count += dynamic_cast<const Frameprogress*>(window) != nullptr && window->IsShown();
    return count;
}

TEST_F(FrameprogressTest, OneCaptionlessWindowWithBannerAndGauge)
{
    // Shown once the main window it floats on is on the screen.
    app().ShowProgressWindow(this);
    // The second call must not create a second window; the counts below require exactly one.
    app().ShowProgressWindow(this);
    EXPECT_TRUE(RunUntil([] { return ProgressWindowsShown() == 1; }));
    EXPECT_EQ(ProgressWindowsShown(), 1);
    Frameprogress* progress = app().frameprogress;
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->HasFlag(wxCAPTION));
    EXPECT_FALSE(progress->HasFlag(wxCLOSE_BOX));
    EXPECT_TRUE(progress->HasFlag(wxFRAME_NO_TASKBAR));
    // Window lists and screen readers name it by its title.
    EXPECT_EQ(progress->GetTitle(), wxS("Fobbet"));
    // It floats on the window whose work it covers, here the main window.
    EXPECT_TRUE(progress->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_EQ(progress->GetParent(), static_cast<wxWindow*>(app().frame));

    auto* gauge = dynamic_cast<wxGauge*>(progress->FindWindow(wxS("gauge")));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetRange(), 100);
    EXPECT_EQ(gauge->GetToolTipText(), wxS("Please wait..."));
    auto* banner = dynamic_cast<wxStaticBitmap*>(progress->FindWindow(wxS("staticBitmap")));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetBitmap().GetLogicalSize(), wxSize(446, 71));

    app().CloseProgressWindow(this);
    EXPECT_TRUE(RunUntil([] { return ProgressWindowsShown() == 0; }));
}

// The timer moves the bar by 2 every 250 ms; 50 steps bring it back to 0.
TEST_F(FrameprogressTest, GaugeAdvancesAndWrapsAround)
{
    app().ShowProgressWindow(this);
    Frameprogress& progress = *app().frameprogress;
    EXPECT_EQ(progress.GaugeValue(), 0);
    EXPECT_TRUE(RunUntil([&] { return progress.GaugeValue() >= 4; }, std::chrono::seconds(3)));
    EXPECT_EQ(progress.GaugeValue() % 2, 0);

    // Steps until the gauge wraps to 0, so the ticks below start from a known value whatever the
    // timer has already done.
    while (progress.GaugeValue() != 0)
        progress.Advance();
    for (int tick = 1; tick < 50; ++tick) {
        progress.Advance();
        ASSERT_EQ(progress.GaugeValue(), 2 * tick);
    }
    // The 50th step wraps: after tick 49 the gauge is at 98, and one more Advance gives 0 rather
    // than 100.
    progress.Advance();
    EXPECT_EQ(progress.GaugeValue(), 0);
}

TEST_F(FrameprogressTest, OnlyTheNoOpCommandIsKnown)
{
    app().ShowProgressWindow(this);
    wxEVENT message(Frameprogress::EventId);
    message.SetStringParam(wxS("cmd"), wxS("xxx"));
    app().frameprogress->Events(message);
    // A message whose cmd is xxx produces no diagnostic; the cmd value below is reported once, as
    // an error naming the command.
    EXPECT_TRUE(Collected().empty());
    message.SetStringParam(wxS("cmd"), wxS("other"));
    app().frameprogress->Events(message);
    EXPECT_EQ(Collected(),
        std::vector<std::string>{"_TSMSG_error_TSMSG_Frameprogress::Events() - invalid event "
                                 "received.  cmd=other_TSMSG_"});
}

}  // namespace
