/*
 * Tests DialogSeam and MessageBoxSeam through a DialogScript. The script hands out queued answers
 * in the order they were set and records each dialog shown (caption, text, icon, style) in shown.
 * An answer is either a button id or a function that receives the real dialog, which lets a test
 * fill in the dialog or act while it is up. A dialog with no queued answer, and any wx assertion,
 * become test failures.
 */
#include "ui/common/DialogSeam.h"

#include "tests/ui/support/DialogScript.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace {

class DialogSeamTest : public ::testing::Test {
protected:
    // FlowBoxesBecomeRealMessageBoxes installs a process-wide handler. Clearing it here keeps
    // later tests from routing MessageBoxSeam through it.
    void TearDown() override { MessageBoxSeam::SetHandler(nullptr); }

    DialogScript dialogs;
};

TEST_F(DialogSeamTest, MessageBoxesAreRecordedWithCaptionTextAndIcon)
{
    struct Case {
        MessageIcon icon;
        long iconStyle;
    };
    // Each icon kind must map to exactly one wx icon style bit. None maps to no icon bit at all.
    const Case cases[] = {
        {MessageIcon::Error, wxICON_ERROR},
        {MessageIcon::Warning, wxICON_WARNING},
        {MessageIcon::Information, wxICON_INFORMATION},
        {MessageIcon::None, 0},
    };
    for (const Case& c : cases) {
        // Cleared per case so that shown[0] is always this case's box.
        dialogs.shown.clear();
        dialogs.SetNextAnswer(wxID_OK);
        EXPECT_EQ(DialogSeam::ShowMessage(wxS("Caption"), wxS("First line\nsecond line"), c.icon), wxID_OK);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].caption, wxS("Caption"));
        EXPECT_EQ(dialogs.shown[0].text, wxS("First line\nsecond line"));
        EXPECT_EQ(dialogs.shown[0].icon, c.icon);
        // Masks the style down to icon bits, so the wxOK button bit does not disturb the
        // comparison. For None, the masked style must be 0.
        const long iconBits = wxICON_ERROR | wxICON_WARNING | wxICON_INFORMATION | wxICON_QUESTION;
        EXPECT_EQ(dialogs.shown[0].style & iconBits, c.iconStyle);
        EXPECT_TRUE(dialogs.shown[0].style & wxOK);
    }
}

TEST_F(DialogSeamTest, TheAnswerIsTheButtonPressed)
{
    // Answers are used in the order they were queued: the first box gets NO and the second gets
    // YES.
    dialogs.SetNextAnswer(wxID_NO);
    dialogs.SetNextAnswer(wxID_YES);
    EXPECT_EQ(DialogSeam::ShowMessage(wxS("Q"), wxS("Go on?"), MessageIcon::Warning, wxYES_NO), wxID_NO);
    EXPECT_EQ(DialogSeam::ShowMessage(wxS("Q"), wxS("Go on?"), MessageIcon::Warning, wxYES_NO), wxID_YES);
    EXPECT_TRUE(dialogs.shown[0].style & wxYES_NO);
}

// The flows below the windows show their boxes through MessageBoxSeam.
TEST_F(DialogSeamTest, FlowBoxesBecomeRealMessageBoxes)
{
    // Routes MessageBoxSeam::Show through DialogSeam, so the box is recorded like any other
    // dialog.
    DialogSeam::InstallMessageBoxHandler();
    dialogs.SetNextAnswer(wxID_OK);
    MessageBoxSeam::Show(wxS("Decryption Failed"), wxS("Please check your email and password."), MessageIcon::None);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, wxS("Decryption Failed"));
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::None);
}

// The window that asked can go while its box is up (a lock closes the
// windows): the answer still comes back, and nothing reaches for the window
// afterwards. Freed memory is filled, as in the program, so that a reach
// for the window gone does not pass unnoticed.
TEST_F(DialogSeamTest, TheAskingWindowMayGoWhileItsBoxIsUp)
{
    // glibc's M_PERTURB fills freed blocks with the given byte, so a later read through the
    // deleted frame sees garbage instead of stale but valid data.
    mallopt(M_PERTURB, 0x5a);
    auto* window = new wxFrame(nullptr, wxID_ANY, wxS("Asking"));
    window->Show();
    // The parent is deleted from inside the answer, while its box is still up, before ShowMessage
    // returns.
    dialogs.SetNextAnswer([window](wxDialog&) {
        delete window;
        return wxID_OK;
    });
    EXPECT_EQ(DialogSeam::ShowMessage(wxS("Caption"), wxS("Text"), MessageIcon::Error, wxOK, window), wxID_OK);
    // Turned off again so that later tests run with the default allocator behaviour.
    mallopt(M_PERTURB, 0);
}

TEST_F(DialogSeamTest, AnAnswerFillsInTheDialogAsTheUserWould)
{
    wxPasswordEntryDialog dialog(nullptr, wxS("Master password"), wxS("Reprompt"));
    // Casts to the concrete dialog and sets its value, as typing would, before answering OK. The
    // caller then reads the value back from its own dialog.
    dialogs.SetNextAnswer([](wxDialog& shown) {
        static_cast<wxPasswordEntryDialog&>(shown).SetValue(wxS("correct horse"));
        return wxID_OK;
    });
    EXPECT_EQ(DialogSeam::ShowModal(dialog), wxID_OK);
    EXPECT_EQ(dialog.GetValue(), wxS("correct horse"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, wxS("Reprompt"));
}

TEST_F(DialogSeamTest, AnUnexpectedDialogOrAWxAssertionFailsTheTest)
{
    // No answer is queued, so the box is unexpected. The failure must be non-fatal and must name
    // the caption.
    EXPECT_NONFATAL_FAILURE(DialogSeam::ShowMessage(wxS("Surprise"), wxS("Nobody answers"), MessageIcon::Error),
        "unexpected dialog \"Surprise\"");
    // A wx assertion must surface as a non-fatal gtest failure that carries its message.
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("deliberate"), "deliberate");
}

}  // namespace
