// The lists' colours read well in the desktop theme the test runs under:
// CTest runs it in the light and in the dark Adwaita theme (GTK_THEME).

#include "ui/main/ListColours.h"

#include <gtest/gtest.h>
#include <wx/gdicmn.h>

#include <cstdlib>
#include <string>

namespace {

constexpr double ReadableText = 4.5;

TEST(ListColoursTest, TextReadsOnEveryRowAndTheRowsStandApart)
{
    const wxColour background = ListColours::Background();
    EXPECT_GE(ListColours::Contrast(ListColours::Text(), background), ReadableText);
    EXPECT_GE(ListColours::Contrast(ListColours::BuiltInGroup(), background), ReadableText);
    for (const ListColours::List list : {ListColours::Groups, ListColours::Sites, ListColours::Details}) {
        SCOPED_TRACE(list);
        const wxColour stripe = ListColours::Stripe(list);
        const wxColour hover = ListColours::Hover(list);
        for (const wxColour& row : {stripe, hover})
            EXPECT_GE(ListColours::Contrast(ListColours::Text(), row), ReadableText) << row.GetAsString();
        EXPECT_GT(ListColours::Contrast(stripe, background), 1.05) << stripe.GetAsString();
        EXPECT_GT(ListColours::Contrast(hover, background), ListColours::Contrast(stripe, background));
    }
    EXPECT_GE(
        ListColours::Contrast(ListColours::BuiltInGroup(), ListColours::Stripe(ListColours::Groups)), ReadableText);
    EXPECT_NE(ListColours::BuiltInGroup(), ListColours::Text());
}

// The theme is the one asked for: a dark theme's rows are dark.
TEST(ListColoursTest, TheRowsFollowTheTheme)
{
    const char* theme = std::getenv("GTK_THEME");
    const bool dark = theme && std::string(theme).find(":dark") != std::string::npos;
    EXPECT_EQ(ListColours::Contrast(ListColours::Background(), *wxBLACK) <
            ListColours::Contrast(ListColours::Background(), *wxWHITE),
        dark);
}

}  // namespace
