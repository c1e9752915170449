// The three lists as a screen reader reads them: the test asks the program's
// accessibility tree over AT-SPI (tests/ui/main/read_lists.py, in a process
// of its own) while the program runs, under an accessibility bus.

#include "ui/main/Frame.h"

#include "tests/ui/main/SmallVaultFixture.h"
#include "ui/app/App.h"
#include "ui/main/SiteListCtrl.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <wx/listctrl.h>
#include <wx/srchctrl.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;
using Rows = std::vector<Texts>;

// The session bus the program started on, through which the reader finds
// the accessibility bus; the fixture's private home unsets it later.
const char* const SessionBusAtStart = std::getenv("DBUS_SESSION_BUS_ADDRESS");
const std::string SessionBus = SessionBusAtStart ? SessionBusAtStart : "";

class ListsAccessibilityTest : public SmallVaultFixture {
protected:
    void SetUp() override
    {
        SmallVaultFixture::SetUp();
        ChooseMenuItem(wxS("View"), wxS("Toggle Details Pane"));
        frame().Raise();
        RunFor(std::chrono::milliseconds(200));
    }

    // What the reader finds in the lists now.
    nlohmann::json Read()
    {
        const std::string output = RunCommand("env DBUS_SESSION_BUS_ADDRESS='" + SessionBus +
            "' /usr/bin/python3 " FOBBET_SOURCE_DIR "/read_lists.py " + std::to_string(getpid()) +
            " Groups Sites Details");
        const nlohmann::json read = nlohmann::json::parse(output, nullptr, false);
        EXPECT_FALSE(read.is_discarded()) << output;
        return read.is_discarded() ? nlohmann::json::object() : read;
    }

    // The keys go to the site list as the user types them.
    void PressInSites(int key)
    {
        frame().siteList->SetFocus();
        ASSERT_TRUE(RunUntil([this] { return wxWindow::FindFocus() == frame().siteList; }));
        wxUIActionSimulator keys;
        keys.Char(key);
        RunFor(std::chrono::milliseconds(100));
    }

    static Texts Column(const nlohmann::json& list, size_t column)
    {
        Texts texts;
        for (const auto& row : list["cells"])
            texts.push_back(row[column].get<std::string>());
        return texts;
    }
};

// One test: the reader's view of a program started again in the same
// process would still hold the first one's windows.
TEST_F(ListsAccessibilityTest, TheListsAreTablesThatFollowTheKeysAndTheChanges)
{
    PressInSites(WXK_HOME);
    nlohmann::json read = Read();
    ASSERT_TRUE(read.contains("Groups") && read.contains("Sites") && read.contains("Details")) << read.dump();

    const nlohmann::json& groups = read["Groups"];
    EXPECT_EQ(groups["role"], "table");
    EXPECT_EQ(groups["headings"], (Texts{"Group", "Total"}));
    EXPECT_EQ(groups["rows"], 9);
    EXPECT_EQ(groups["children"], 18);
    EXPECT_EQ(groups["cells"][0], (Texts{"All", "6"}));
    EXPECT_EQ(groups["cells"][8], (Texts{"ПОДПИСКИ", "1"}));
    EXPECT_EQ(groups["selected"], std::vector<int>{0});

    nlohmann::json sites = read["Sites"];
    EXPECT_EQ(sites["role"], "table");
    EXPECT_EQ(sites["headings"], (Texts{"Group", "Name", "Username", "Password", "Url", "Modified"}));
    EXPECT_EQ(sites["rows"], 5);
    EXPECT_EQ(Column(sites, 1), (Texts{"Bank", "Mail", "Team drive", "Vault box", "Ñandú Club"}));
    EXPECT_EQ(Column(sites, 3), (Texts{"********", "********", "********", "********", ""}));
    EXPECT_EQ(sites["cells"][0][0], "Money");
    EXPECT_EQ(sites["cells"][0][4], "https://bank.example");
    EXPECT_EQ(sites["cells"][1][5], "Never");
    EXPECT_EQ(sites["selected"], std::vector<int>{0});
    EXPECT_EQ(sites["selection_count"], 1);
    EXPECT_EQ(sites["focused"], 0);

    const nlohmann::json& details = read["Details"];
    EXPECT_EQ(details["headings"], (Texts{"Name", "Value"}));
    EXPECT_EQ(details["cells"], (Rows{{"Autofill", "Always"}, {"Favorite", "Yes"}}));

    // The reader follows the keyboard row by row.
    for (const int row : {1, 2}) {
        PressInSites(WXK_DOWN);
        sites = Read()["Sites"];
        EXPECT_EQ(sites["focused"], row);
        EXPECT_EQ(sites["selected"], std::vector<int>{row});
    }
    PressInSites(WXK_END);
    sites = Read()["Sites"];
    EXPECT_EQ(sites["focused"], 4);
    EXPECT_EQ(sites["selected"], std::vector<int>{4});

    AnswerReprompt(MasterPassword);
    ChooseMenuItem(wxS("View"), wxS("Reveal Passwords"));
    // The Password cells as shown once revealed; a shared site's stays masked.
    EXPECT_EQ(Column(Read()["Sites"], 3), (Texts{"s3cret", "m41l", "********", "box-pw", ""}));

    // A search's hits, and the Search Results group selected.
    frame().searchCtrl->SetValue(wxS("mail"));
    read = Read();
    EXPECT_EQ(Column(read["Sites"], 1), Texts{"Mail"});
    EXPECT_EQ(read["Groups"]["cells"][5], (Texts{"Search Results", "1"}));
    EXPECT_EQ(read["Groups"]["selected"], std::vector<int>{5});
}

}  // namespace
