// Starts the program as usual, puts its windows into their main states one
// after the other and saves each as a PNG file in the folder given as the
// only argument. Run it on an X display (scripts/screenshots.sh uses Xvfb).

#include "tools/generator/VaultGenerator.h"
#include "tools/screenshots/BoxShooter.h"
#include "tools/screenshots/DesktopShots.h"
#include "tools/screenshots/ExportFeedbackShots.h"
#include "tools/screenshots/OpenWindowShots.h"
#include "ui/app/App.h"
#include "ui/main/Frame.h"
#include "ui/main/SiteFacts.h"
#include "ui/main/SiteListCtrl.h"
#include "ui/progress/Frameprogress.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <wx/listctrl.h>
#include <wx/srchctrl.h>
#include <wx/toolbar.h>

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

wxString g_folder;

class ScreenshotApp : public App {
public:
    bool OnInit() override
    {
        if (!App::OnInit())
            return false;
        m_steps = {
            [this] { Shoot(frame->GetScreenRect(), wxS("main-empty")); },
            [this] { Command(wxS("View"), wxS("Toggle Details Pane")); },
            [this] { Shoot(frame->GetScreenRect(), wxS("main-notes-and-details")); },
            [this] {
                Command(wxS("View"), wxS("Toggle Groups Pane"));
                Command(wxS("View"), wxS("Toggle Notes Pane"));
            },
            [this] { Shoot(frame->GetScreenRect(), wxS("main-groups-and-notes-hidden")); },
            [this] {
                Command(wxS("View"), wxS("Toggle Details Pane"));
                Command(wxS("View"), wxS("Toggle Groups Pane"));
            },
            [this] { Shoot(frame->GetScreenRect(), wxS("main-bottom-area-hidden")); },
            [this] {
                Command(wxS("View"), wxS("Toggle Notes Pane"));
                Command(wxS("View"), wxS("Toggle Toolbar"));
            },
            [this] { Shoot(frame->GetScreenRect(), wxS("main-toolbar-hidden")); },
            [this] {
                Command(wxS("View"), wxS("Toggle Toolbar"));
                frame->EnableDataCommands(true);
            },
            [this] { Shoot(frame->GetScreenRect(), wxS("main-data-commands-enabled")); },
            [this] { ShowVault(DemoVault()); },
            [this] { Shoot(frame->GetScreenRect(), wxS("main-vault-all")); },
            [this] { frame->searchCtrl->SetValue(wxS("mail")); },
            [this] { Shoot(frame->GetScreenRect(), wxS("main-search")); },
            [this] {
                frame->searchCtrl->SetValue(wxString());
                SelectRows({0, 1, 2});
                m_boxes.Expect(wxS("main-copied-notice"));
                Command(wxS("Edit"), wxS("Copy Url"));
            },
            // The notice runs its own loop; these steps give it time to be shot.
            [] {},
            [] {},
            [] {},
            [this] {
                // The demo vault's protected sites have no notes.
                ShowVault(
                    VaultGenerator("demo@fobbet.example", "correct horse battery staple", 25, VaultStyle::Realistic));
                SelectProtectedSite();
            },
            [this] { Shoot(frame->GetScreenRect(), wxS("main-note-hidden")); },
            [this] {
                frame->toolbar->ToggleTool(Frame::ID_TOOL_SHOW_PASSWORDS, true);
                frame->siteList->Refresh();
                SelectProtectedSite();
            },
            [this] { Shoot(frame->GetScreenRect(), wxS("main-note-and-passwords-shown")); },
            [this] {
                frame->toolbar->ToggleTool(Frame::ID_TOOL_SHOW_PASSWORDS, false);
                frame->siteList->Refresh();
            },
            [this] { ShowProgressWindow(this); },
            [this] { Shoot(frameprogress->GetScreenRect(), wxS("progress")); },
            [this] { Shoot(wxDisplay(frame).GetGeometry(), wxS("progress-over-main")); },
            [this] { CloseProgressWindow(this); },
        };
        for (auto& step : OpenWindowShots(*this, &ScreenshotApp::Shoot))
            m_steps.push_back(std::move(step));
        for (auto& step : DesktopShots(*this, &ScreenshotApp::Shoot))
            m_steps.push_back(std::move(step));
        for (auto& step : ExportFeedbackShots(*this, &ScreenshotApp::Shoot))
            m_steps.push_back(std::move(step));
        m_steps.push_back([this] { ShootAboutBox(); });
        m_timer.Bind(wxEVT_TIMER, &ScreenshotApp::OnStep, this);
        m_timer.Start(400);
        return true;
    }

private:
    void OnStep(wxTimerEvent&)
    {
        if (m_next < m_steps.size())
            m_steps[m_next++]();
    }

    // The demo vault of scripts/run.sh.
    static VaultGenerator DemoVault()
    {
        return VaultGenerator("demo@fobbet.example", "correct horse battery staple", 25);
    }

    // The generated vault as an open would hand it over.
    void ShowVault(const VaultGenerator& generator)
    {
        properties.SetString(wxS("keyhextemp"), wxString::FromUTF8(generator.KeyHex().c_str()));
        auto vault = std::make_shared<VaultData>();
        std::string document = generator.Xml();
        if (ParseXml(std::move(document), *vault, properties))
            frame->PopulateLists(std::move(vault));
    }

    void SelectProtectedSite()
    {
        const SiteRows& rows = frame->siteList->rows;
        for (size_t row = 0; row < rows.Count(); ++row) {
            const Account& site = rows.Site(row);
            if (SiteFacts::Protected(site) && !site.attributes.Get("extra").empty()) {
                SelectRows({static_cast<long>(row)});
                return;
            }
        }
    }

    // Selects the site rows as the user would, the last one clicked.
    void SelectRows(const std::vector<long>& items)
    {
        SiteListCtrl& sites = *frame->siteList;
        sites.SetItemState(-1, 0, wxLIST_STATE_SELECTED);
        for (const long item : items)
            sites.SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        sites.EnsureVisible(items.back());
        wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, sites.GetId());
        selected.SetEventObject(&sites);
        selected.m_itemIndex = items.back();
        sites.GetEventHandler()->ProcessEvent(selected);
    }

    void Command(const wxString& menu, const wxString& item)
    {
        frame->ProcessCommand(frame->GetMenuBar()->FindMenuItem(menu, item));
    }

    // The X server's own picture of the screen (imagemagick's import), cut to
    // rect: it shows exactly what a user would see, native dialogs included.
    // The windows stay enabled meanwhile, so they are not drawn greyed out.
    // rect in the windows' logical pixels; the screen has scale times as
    // many (GDK_SCALE).
    static void Shoot(const wxRect& rect, const wxString& name)
    {
        const wxString path = g_folder + wxS("/") + name + wxS(".png");
        const double scale = wxDisplay().GetScaleFactor();
        const wxRect pixels(wxRound(rect.x * scale), wxRound(rect.y * scale), wxRound(rect.width * scale),
            wxRound(rect.height * scale));
        const wxString crop = wxString::Format(wxS("%dx%d+%d+%d"), pixels.width, pixels.height, pixels.x, pixels.y);
        const wxString words[] = {wxS("import"), wxS("-window"), wxS("root"), wxS("-crop"), crop, wxS("+repage"), path};
        std::vector<const wxChar*> argv;
        for (const wxString& word : words)
            argv.push_back(word.wc_str());
        argv.push_back(nullptr);
        if (wxExecute(argv.data(), wxEXEC_SYNC | wxEXEC_NODISABLE) != 0)
            std::fprintf(stderr, "could not write %s\n", static_cast<const char*>(path.utf8_str()));
        else
            std::printf("%s\n", static_cast<const char*>(path.utf8_str()));
    }

    // The box is modal: it is photographed from a timer while it is shown,
    // and that is the last picture.
    void ShootAboutBox()
    {
        m_timer.Stop();
        m_aboutTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            Shoot(wxDisplay(frame).GetGeometry(), wxS("about"));
            std::fflush(stdout);
            _exit(0);
        });
        m_aboutTimer.StartOnce(800);
        Command(wxS("Help"), wxS("About"));
    }

    BoxShooter m_boxes{&ScreenshotApp::Shoot};
    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
    wxTimer m_timer;
    wxTimer m_aboutTimer;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    g_folder = wxString::FromUTF8(argv[1]);
    wxApp::SetInstance(new ScreenshotApp);
    int wxArgc = 1;
    return wxEntry(wxArgc, argv);
}
