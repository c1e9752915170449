/*
 * Checks that MessageBoxSeam::Show only reaches a handler while one is installed. The calls before
 * SetHandler and after resetting it to nullptr leave no trace, so exactly one formatted entry is
 * collected.
 */
#include "app/MessageBoxSeam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MessageBoxSeamTest, ShowsThroughTheInstalledHandlerOnly)
{
    MessageBoxSeam::Show(wxS("nobody"), wxS("listens"), MessageIcon::Error);

    std::vector<std::string> shown;
    MessageBoxSeam::SetHandler([&](const wxString& caption, const wxString& text, MessageIcon icon) {
        shown.push_back(
            caption.utf8_string() + "|" + text.utf8_string() + "|" + std::to_string(static_cast<int>(icon)));
    });
    MessageBoxSeam::Show(wxS("Caption"), wxS("Text"), MessageIcon::Warning);
    MessageBoxSeam::SetHandler(nullptr);
    MessageBoxSeam::Show(wxS("after"), wxS("reset"), MessageIcon::Information);

    // The 1 in the expected entry is MessageIcon::Warning cast to int.
    EXPECT_EQ(std::vector<std::string>{"Caption|Text|1"}, shown);
}
