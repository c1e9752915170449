// The main window's lists with realistic generated vaults of 10,000, 50,000
// and 100,000 sites, measured in the running window (under Xvfb when there
// is no display): PopulateLists, a search keystroke, a column click, and the
// memory the lists add beyond the vault model, each beside its target. Each
// figure is the median of several runs; the slowest and first ones are
// printed too.

#include "app/Properties.h"
#include "bench/BenchSupport.h"
#include "tools/generator/VaultGenerator.h"
#include "ui/app/App.h"
#include "ui/main/Frame.h"
#include "ui/main/SiteListCtrl.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <wx/listctrl.h>
#include <wx/srchctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Runs = 7;
const char Email[] = "bench@example.com";
const char Password[] = "bench password";

std::shared_ptr<const VaultData> Generate(size_t sites)
{
    const VaultGenerator generator(Email, Password, sites, VaultStyle::Realistic);
    Properties properties;
    properties.SetString(wxS("keyhextemp"), wxString::FromUTF8(generator.KeyHex().c_str()));
    auto vault = std::make_shared<VaultData>();
    std::string document = generator.Xml();
    if (!ParseXml(std::move(document), *vault, properties))
        return nullptr;
    return vault;
}

void ClickColumn(wxListCtrl& list, int column)
{
    wxListEvent click(wxEVT_LIST_COL_CLICK, list.GetId());
    click.SetEventObject(&list);
    click.m_col = column;
    list.GetEventHandler()->ProcessEvent(click);
}

// One figure beside its target, as a ratio; a target of 0 is none.
void Print(const char* name, double measured, double target, const char* unit = "ms")
{
    if (target > 0)
        std::printf("  %-28s %9.2f %-5s target under %6.0f %-5s %5.2fx target\n", name, measured, unit, target, unit,
            measured / target);
    else
        std::printf("  %-28s %9.2f %-5s\n", name, measured, unit);
}

struct Targets {
    double populate;
    double keystroke;
    double click;
};

bool Measure(Frame& frame, size_t sites, const Targets& targets)
{
    const auto vault = Generate(sites);
    if (!vault)
        return false;
    std::vector<double> populate, keys, empty, click, firstClicks;
    for (int run = 0; run < Runs; ++run) {
        auto start = Clock::now();
        frame.PopulateLists(vault);
        populate.push_back(Milliseconds(start));
    }
    // Typed on as a user types, and started again from other letters.
    const char* typed[] = {"m", "ma", "mai", "mail", "e", "ex", "exa", "q", "ñ", "по"};
    for (int run = 0; run < Runs; ++run) {
        for (const char* text : typed) {
            auto start = Clock::now();
            frame.searchCtrl->SetValue(wxString::FromUTF8(text));
            keys.push_back(Milliseconds(start));
        }
        auto start = Clock::now();
        frame.searchCtrl->SetValue(wxString());
        empty.push_back(Milliseconds(start));
    }
    for (int run = 0; run < Runs; ++run) {
        auto start = Clock::now();
        ClickColumn(*frame.siteList, run % 2 ? 4 : 2);
        (run < 2 ? firstClicks : click).push_back(Milliseconds(start));
    }
    const SiteRows& rows = frame.siteList->rows;
    const double perSite = static_cast<double>(rows.MemoryUsed() - rows.SearchTextBytes()) / sites;
    const double textPerSite = static_cast<double>(rows.SearchTextBytes()) / sites;
    std::printf("%zu sites (%zu listed)\n", sites, rows.Count());
    Print("PopulateLists", Median(populate), targets.populate);
    Print("  the first, into new memory", populate.front(), 0);
    Print("search keystroke", Median(keys), targets.keystroke);
    Print("  the slowest", *std::max_element(keys.begin(), keys.end()), 0);
    Print("empty search text", Median(empty), targets.keystroke);
    Print("column click", Median(click), targets.click);
    Print("  a column's first click", *std::max_element(firstClicks.begin(), firstClicks.end()), targets.click);
    Print("row index", perSite, 64, "B/site");
    Print("prepared search text", textPerSite, 0, "B/site");
    std::printf("\n");
    return true;
}

class ListsBenchApp : public App {
public:
    bool OnInit() override
    {
        if (!App::OnInit())
            return false;
        CallAfter([this] {
            frame->EnableDataCommands(true);
            // 100,000 sites have no PopulateLists target of their own: the
            // whole open is timed by fobbet_lists_open_bench.
            const bool ok = Measure(*frame, 10000, {30, 8, 15}) && Measure(*frame, 50000, {150, 40, 0}) &&
                Measure(*frame, 100000, {0, 16, 100});
            std::fflush(stdout);
            _exit(ok ? 0 : 1);
        });
        return true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argv[0]))
        return 1;
    if (MakePrivateHome("/tmp/fobbet-lists-bench-XXXXXX").empty())
        return 1;
    wxApp::SetInstance(new ListsBenchApp);
    return wxEntry(argc, argv);
}
