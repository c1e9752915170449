/*
 * Checks the three second-factor dialogs without the application: how the grid dialog splits a
 * challenge onto its labels and walks focus as cells fill, how the YubiKey field caps its length
 * and ends on Enter, that closing any dialog cancels it, and which lost-device links and
 * instructions each shows. Dialogs are built directly; where a modal run is needed, the action is
 * queued with CallAfter so it runs inside the dialog's own loop.
 */
#include "tests/ui/open/OpenWindowFixture.h"

#include "app/ServiceUrl.h"
#include "ui/open/Dialoggrid.h"
#include "ui/open/Dialogozmira.h"
#include "ui/open/Dialogyubikey.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>

namespace {

// The dialogs need the toolkit, not the application; their modal runs here
// are real (no dialog script is installed).
class SecondFactorDialogsTest : public DiagnosticsFixture {
protected:
    // Shows dialog modally and runs action once it is up; the modal result.
    static int RunModal(wxDialog& dialog, std::function<void()> action)
    {
        // CallAfter defers action until ShowModal's loop is dispatching events, so the Close,
        // Enter or button event it sends ends a running modal loop, and ShowModal returns the code
        // that event set.
        dialog.CallAfter(std::move(action));
        return dialog.ShowModal();
    }
    static void Yield()
    {
        // Several yields let events posted while handling earlier ones, such as a focus move after
        // a cell fills, run before the test reads the focus.
        for (int i = 0; i < 5; ++i)
            wxTheApp->Yield(true);
    }
};

wxString Url(const wxString& pathAndQuery)
{
    return wxS("https://") + wxString(ServiceDomain) + pathAndQuery;
}

std::array<std::string, 4> Labels(const Dialoggrid& dialog)
{
    std::array<std::string, 4> labels;
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i] = dialog.labels[i]->GetLabel().utf8_string();
    return labels;
}

// Traced from the cases: a missing token becomes its column letter with 0, as "A1  B2" gives C0
// and D0; doubled and outer spaces are skipped; tokens past the fourth are dropped, so J9 never
// shows.
TEST_F(SecondFactorDialogsTest, GridChallengeIsSplitOntoTheLabels)
{
    const struct {
        const char* challenge;
        std::array<std::string, 4> labels;
    } cases[] = {
        {"A1 B2 C3 D4", {"A1", "B2", "C3", "D4"}},
        {"A1  B2", {"A1", "B2", "C0", "D0"}},
        {" E5 F6 G7 H8 J9 ", {"E5", "F6", "G7", "H8"}},
        {"", {"A0", "B0", "C0", "D0"}},
    };
    for (const auto& c : cases) {
        Dialoggrid dialog(wxS("me@example.com"), Wide(c.challenge));
        EXPECT_EQ(Labels(dialog), c.labels) << c.challenge;
    }
}

TEST_F(SecondFactorDialogsTest, GridCellsTakeOneCharacterAndWalkTheFocusToAuthenticate)
{
    Dialoggrid dialog(wxS("me@example.com"), wxS("A1 B2 C3 D4"));
    EXPECT_EQ(dialog.GetTitle(), wxS("Grid Multifactor Authentication"));
    EXPECT_TRUE(dialog.HasFlag(wxSTAY_ON_TOP));
    dialog.Show();
    dialog.cells[0]->SetFocus();
    Yield();
    const char* digits[] = {"1", "2", "3", "4"};
    wxWindow* next[] = {dialog.cells[1], dialog.cells[2], dialog.cells[3], dialog.authenticateButton};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(dialog.IsGridComplete());
        dialog.cells[i]->WriteText(Wide(digits[i]));
        Yield();
        EXPECT_EQ(wxWindow::FindFocus(), next[i]) << "after cell " << i + 1;
    }
    EXPECT_TRUE(dialog.IsGridComplete());
    // Each cell's digit is followed by a comma, trailing one included, so cells 1, 2, 3, 4 give
    // "1,2,3,4,".
    EXPECT_EQ(dialog.GetGridResponse(), wxS("1,2,3,4,"));

    // Cell 0 already holds one character, so this write must not change it.
    dialog.cells[0]->WriteText(wxS("9"));
    EXPECT_EQ(dialog.Cell(0), wxS("1")) << "a second character does not fit";
    dialog.Hide();
}

TEST_F(SecondFactorDialogsTest, YubiKeyFieldTakes44CharactersAndEndsOnEnter)
{
    Dialogyubikey dialog(wxS("me@example.com"));
    // The key types one character after the other.
    for (int i = 0; i < 43; ++i)
        dialog.otpText->WriteText(wxS("c"));
    // Forty-three characters are one short of the 44 the OTP needs, so it is not yet valid.
    EXPECT_FALSE(dialog.IsOtpValid());
    dialog.otpText->WriteText(wxS("c"));
    dialog.otpText->WriteText(wxS("c"));
    EXPECT_EQ(dialog.GetOtp(), wxString(wxS('c'), 44)) << "the 45th character does not fit";
    EXPECT_TRUE(dialog.IsOtpValid());

    // Enter is sent from the field inside the modal loop; with a valid OTP it ends the dialog with
    // wxID_OK.
    const int result = RunModal(dialog, [&dialog] {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, dialog.otpText->GetId());
        enter.SetEventObject(dialog.otpText);
        dialog.otpText->ProcessWindowEvent(enter);
    });
    EXPECT_EQ(result, wxID_OK);
}

TEST_F(SecondFactorDialogsTest, TheCloseBoxCancelsEveryDialog)
{
    std::unique_ptr<wxDialog> dialogs[] = {
        std::make_unique<Dialoggrid>(wxS("me@example.com"), wxS("A1 B2 C3 D4")),
        std::make_unique<Dialogozmira>(wxS("me@example.com"), false),
        std::make_unique<Dialogyubikey>(wxS("me@example.com")),
    };
    for (auto& dialog : dialogs) {
        wxDialog* shown = dialog.get();
        // Close from inside the modal loop acts as the close box would, and every dialog must
        // return wxID_CANCEL; the raw pointer is captured because the loop variable is the owning
        // unique_ptr.
        EXPECT_EQ(RunModal(*shown, [shown] { shown->Close(); }), wxID_CANCEL) << shown->GetTitle();
    }
    // Authenticate and Enter end the Ozmira dialog with OK.
    Dialogozmira ozmira(wxS("me@example.com"), false);
    EXPECT_EQ(RunModal(ozmira,
                  [&ozmira] {
                      wxCommandEvent click(wxEVT_BUTTON, ozmira.authenticateButton->GetId());
                      click.SetEventObject(ozmira.authenticateButton);
                      ozmira.authenticateButton->ProcessWindowEvent(click);
                  }),
        wxID_OK);
}

TEST_F(SecondFactorDialogsTest, LostDeviceLinksNameTheAccountAndAreHiddenForDataFiles)
{
    const wxString account = wxS("a+b c@example.com");
    Dialoggrid grid(account, wxString());
    Dialogozmira ozmira(account, false);
    Dialogyubikey yubikey(account);
    EXPECT_EQ(grid.LostDeviceUrl(), Url(wxS("/griddisable.php?cmd=sendemail&username=a%2Bb+c%40example.com")));
    EXPECT_EQ(ozmira.LostDeviceUrl(), Url(wxS("/ozmiradisable.php?cmd=sendemail&username=a%2Bb+c%40example.com")));
    EXPECT_EQ(yubikey.LostDeviceUrl(), Url(wxS("/lostkey.php?cmd=sendemail&username=a%2Bb+c%40example.com")));
    for (wxHyperlinkCtrl* link : {grid.lostDeviceLink, ozmira.lostDeviceLink, yubikey.lostDeviceLink})
        EXPECT_TRUE(link->IsShown());

    // An empty account, with true as Ozmira's second argument, is the data-file case, where none
    // of the three dialogs shows its lost-device link.
    Dialoggrid fileGrid{wxString(), wxString()};
    Dialogozmira fileOzmira(wxString(), true);
    Dialogyubikey fileYubikey{wxString()};
    for (wxHyperlinkCtrl* link : {fileGrid.lostDeviceLink, fileOzmira.lostDeviceLink, fileYubikey.lostDeviceLink})
        EXPECT_FALSE(link->IsShown());
}

TEST_F(SecondFactorDialogsTest, OzmiraOfflineAsksForTheOfflinePassword)
{
    Dialogozmira online(wxString(), false);
    EXPECT_EQ(online.instructionText1->GetLabel(),
        wxS("1. Run the Tessarin Ozmira application to generate a one time password"));
    // The offline form puts every instruction into the first text and leaves the second empty, and
    // no OTP counts as entered yet.
    Dialogozmira offline(wxString(), true);
    EXPECT_EQ(offline.instructionText1->GetLabel(),
        wxS("This data file has been protected by Tessarin Ozmira.\n\nRun the Tessarin Ozmira application and press "
            "the 'Copy Offline Password'.\nPaste the result in the below text box and click 'Authenticate'"));
    EXPECT_TRUE(offline.instructionText2->GetLabel().empty());
    EXPECT_FALSE(offline.IsOtpEntered());
}

}  // namespace
