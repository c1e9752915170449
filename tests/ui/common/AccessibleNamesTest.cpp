/*
 * Reads the accessibility tree that GTK exposes and checks it window by window: that each control
 * has a name, that fields are named by their labels, and that field errors become descriptions. A
 * test either reads the tree while normal windows are up, or uses ReadWhileModal to read it from
 * inside a dialog's own modal loop. ReadWhileModal queues a DialogScript answer that lets the
 * dialog show, reads the tree once the loop runs, and then ends the loop. ExpectNamed counts
 * matching nodes, so a control named twice fails as surely as one that is missing.
 */
#include "tests/support/TestFiles.h"
#include "tests/ui/export/OpenedVault.h"
#include "tests/ui/support/AccessibleTree.h"
#include "tests/ui/support/AppFixture.h"
#include "tools/generator/VaultGenerator.h"
#include "ui/app/App.h"
#include "ui/common/DialogSeam.h"
#include "ui/main/Frame.h"
#include "ui/open/Dialoggrid.h"
#include "ui/open/Dialogozmira.h"
#include "ui/open/Dialogyubikey.h"
#include "ui/open/Frameopen.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same pair generates the sample vault and then opens it, so the open in OpenSample succeeds.
const std::string Email = "owner@example.com";
const std::string Password = "Correct Horse Battery";

// Every window and dialog read as a screen reader reads it: each control a
// user operates or is shown has a name, fields are named by their labels
// (a combo's text entry too), and errors are read with their field.
class AccessibleNamesTest : public AppFixture {
protected:
    // The program as it starts: the open window over the main window.
    void SetUp() override
    {
        // Installed before the base fixture's set-up runs, so the app it starts already has the
        // open window; the tests assert that app().frameopen is set.
        Frameopen::Install(app());
        AppFixture::SetUp();
    }

    // A read error is recorded as a non-fatal failure, and the tree is still returned so that the
    // later expectations can print what was read.
    static AccessibleTree ReadTree()
    {
        AccessibleTree tree = AccessibleTree::Read();
        EXPECT_EQ(tree.Error(), "");
        return tree;
    }

    // Joins the unnamed controls one per line so that a single failure lists every one of them,
    // followed by the whole tree.
    static void ExpectAllNamed(const AccessibleTree& tree)
    {
        std::string unnamed;
        for (const auto& line : tree.UnnamedControls())
            unnamed += line + "\n";
        EXPECT_EQ(unnamed, "") << tree.Describe();
    }

    // The nodes of a role named name in window, as many as expected.
    static void ExpectNamed(const AccessibleTree& tree, const std::string& window, const std::string& role,
        const std::string& name, size_t count = 1)
    {
        // Counts every match rather than stopping at the first. With count 1, two "Email" text
        // nodes give found 2 and fail.
        size_t found = 0;
        for (const auto& node : tree.InWindow(window, role))
            found += node.name == name;
        EXPECT_EQ(found, count) << window << ": " << role << " \"" << name << "\"\n" << tree.Describe();
    }

    void OpenSample()
    {
        // Four generated sites, written as an XML data file under the test's home.
        const VaultGenerator generator(Email, Password, 4);
        const std::string path = home.Path() + "/sample_tsn.xml";
        WriteBytes(path, generator.DataFile(VaultForm::Xml));
        ASSERT_TRUE(OpenDataFile(app(), path, Email, Password));
    }

    // Shows the next modal dialog for real, reads the tree while it is up and
    // closes it; the tree.
    AccessibleTree ReadWhileModal(const std::function<void()>& showDialog)
    {
        // Captured by reference by the answer below and filled while the dialog is up; it stays
        // empty if the answer never runs.
        AccessibleTree tree;
        // The answer runs when the dialog is shown. CallAfter delays the read until the dialog's
        // modal loop is handling events, so the dialog is mapped in the tree when it is read.
        dialogs.SetNextAnswer([&tree](wxDialog& dialog) {
            dialog.CallAfter([&tree, &dialog] {
                tree = ReadTree();
                CloseModal(dialog);
            });
            return wxID_NONE;  // shown, not answered
        });
        // Blocks in the dialog's modal loop until CloseModal ends it. Only then is the filled tree
        // returned.
        showDialog();
        return tree;
    }

    // A message box is GTK's own dialog, which wx's EndModal does not end.
    static void CloseModal(wxDialog& dialog)
    {
        // A message box must be closed through GTK. A cancel response makes it return like a
        // user's dismissal.
        if (dynamic_cast<wxMessageDialog*>(&dialog) != nullptr)
            gtk_dialog_response(GTK_DIALOG(dialog.GetHandle()), GTK_RESPONSE_CANCEL);
        else
            dialog.EndModal(wxID_CANCEL);
    }
};

TEST_F(AccessibleNamesTest, TheOpenAndMainWindowsNameEveryControl)
{
    ASSERT_NE(app().frameopen, nullptr);
    // The open window is shown once the main window is on the screen.
    ASSERT_TRUE(RunUntil([this] { return app().frameopen->IsShownOnScreen(); }));
    const AccessibleTree tree = ReadTree();
    ExpectAllNamed(tree);
    // The open window is found by its title; the main window below is found by the frame's current
    // title.
    const std::string open = "Open Encrypted Data";
    ExpectNamed(tree, open, "combo box", "Email");
    ExpectNamed(tree, open, "combo box", "Data Location");
    // The combos' text entries, and each field once.
    ExpectNamed(tree, open, "text", "Email");
    ExpectNamed(tree, open, "text", "Data Location");
    ExpectNamed(tree, open, "password text", "Password");
    ExpectNamed(tree, open, "push button", "Remove email");
    ExpectNamed(tree, open, "push button", "Remove data location");
    ExpectNamed(tree, open, "push button", "Browse for your data file");
    // The Email entry must point back to its label through the labelled-by relation, not merely
    // share its text.
    for (const auto& field : tree.InWindow(open, "text")) {
        if (field.name == "Email") {
            EXPECT_EQ(field.relations.at("labelled-by"), std::vector<std::string>{"Email"});
        }
    }
    const std::string main = frame().GetTitle().utf8_string();
    ExpectNamed(tree, main, "text", "Search");
    ExpectNamed(tree, main, "text", "Notes");
}

TEST_F(AccessibleNamesTest, FieldErrorsAreReadWithTheirField)
{
    ASSERT_NE(app().frameopen, nullptr);
    // The cast gives access to the concrete window's controls.
    auto& open = *static_cast<Frameopen*>(app().frameopen);
    open.emailCombo->SetValue(wxS("not an email"));
    // A synthesized button event runs the open handler synchronously, with no real click. An
    // invalid email makes the handler show the email error instead of opening.
    wxCommandEvent press(wxEVT_BUTTON, open.openButton->GetId());
    press.SetEventObject(open.openButton);
    open.openButton->ProcessWindowEvent(press);
    ASSERT_TRUE(open.emailErrorText->IsShown());
    const std::string error = open.emailErrorText->GetLabel().utf8_string();

    const AccessibleTree tree = ReadTree();
    size_t described = 0;
    // The combo and its entry are both checked. Each must carry the error as its description and
    // name the error label in described-by.
    for (const auto& node : tree.InWindow("Open Encrypted Data")) {
        if (node.name != "Email" || (node.role != "text" && node.role != "combo box"))
            continue;
        EXPECT_EQ(node.description, error);
        ASSERT_EQ(node.relations.count("described-by"), 1u) << tree.Describe();
        EXPECT_EQ(node.relations.at("described-by"), std::vector<std::string>{error});
        ++described;
    }
    // Two matches are expected, the combo and its text entry. Finding fewer means one of them went
    // undescribed.
    EXPECT_EQ(described, 2u) << tree.Describe();
    ExpectAllNamed(tree);

    // Editing the field clears the error, and the field is no longer
    // described by it.
    open.emailCombo->SetValue(wxString::FromUTF8(Email));
    ASSERT_FALSE(open.emailErrorText->IsShown());
    for (const auto& node : ReadTree().InWindow("Open Encrypted Data", "combo box")) {
        if (node.name == "Email") {
            EXPECT_EQ(node.description, "");
            EXPECT_EQ(node.relations.count("described-by"), 0u);
        }
    }
}

TEST_F(AccessibleNamesTest, TheExportFeedbackAndProgressWindowsNameEveryControl)
{
    OpenSample();
    ChooseMenuItem(wxS("File"), wxS("Export..."));
    ASSERT_NE(app().frameexport, nullptr);
    ChooseMenuItem(wxS("Help"), wxS("Report a Problem"));
    ASSERT_NE(app().framefeedback, nullptr);
    // Only the address of holder is used: it is the token that pairs ShowProgressWindow with
    // CloseProgressWindow.
    const int holder = 0;
    app().ShowProgressWindow(&holder);

    const AccessibleTree tree = ReadTree();
    // The tree is a snapshot, so the progress window can be closed right after the read, before
    // any expectation runs.
    app().CloseProgressWindow(&holder);
    ExpectAllNamed(tree);
    const std::string exportWindow = app().frameexport->GetTitle().utf8_string();
    ExpectNamed(tree, exportWindow, "password text", "Password");
    ExpectNamed(tree, exportWindow, "combo box", "Location");
    ExpectNamed(tree, exportWindow, "text", "Location");
    ExpectNamed(tree, exportWindow, "push button", "Remove data location");
    ExpectNamed(tree, exportWindow, "push button", "Browse for the export file");
    const std::string feedback = app().framefeedback->GetTitle().utf8_string();
    ExpectNamed(tree, feedback, "text", "Email (optional)");
    ExpectNamed(tree, feedback, "combo box", "Subject");
    ExpectNamed(tree, feedback, "text", "Subject");
    ExpectNamed(tree, feedback, "text", "Message");
    // The application's picture passes whether the toolkit reports it with the image role or the
    // icon role.
    EXPECT_FALSE(tree.Named("image", "Tessarin").empty() && tree.Named("icon", "Tessarin").empty()) << tree.Describe();
}

// Each block destroys its dialog before the next is built, so each tree holds one second-factor
// dialog.
TEST_F(AccessibleNamesTest, SecondFactorDialogsNameTheirFieldsAndPictures)
{
    {
        Dialoggrid grid(wxS("owner"), wxS("A1 B2 C3 D4"), &frame());
        const AccessibleTree tree = ReadWhileModal([&] { grid.ShowModal(); });
        ExpectAllNamed(tree);
        const std::string title = grid.GetTitle().utf8_string();
        for (const char* cell : {"A1", "B2", "C3", "D4"}) {
            // Each cell must appear both as a named password field and as a label with the same
            // text.
            ExpectNamed(tree, title, "password text", cell);
            ExpectNamed(tree, title, "label", cell);
        }
    }
    {
        Dialogozmira ozmira(wxS("owner"), true, &frame());
        const AccessibleTree tree = ReadWhileModal([&] { ozmira.ShowModal(); });
        ExpectAllNamed(tree);
        ExpectNamed(tree, ozmira.GetTitle().utf8_string(), "password text", "One time password");
    }
    {
        Dialogyubikey yubikey(wxS("owner"), &frame());
        const AccessibleTree tree = ReadWhileModal([&] { yubikey.ShowModal(); });
        ExpectAllNamed(tree);
        ExpectNamed(tree, yubikey.GetTitle().utf8_string(), "password text", "One time password");
    }
}

TEST_F(AccessibleNamesTest, TheRepromptDialogNamesItsPasswordField)
{
    OpenSample();
    // The show-passwords tool on an opened vault brings up the reprompt dialog, which
    // ReadWhileModal then reads.
    const AccessibleTree tree = ReadWhileModal([&] { ClickTool(Frame::ID_TOOL_SHOW_PASSWORDS); });
    ExpectAllNamed(tree);
    ExpectNamed(tree, "This Site Requires a Password Reprompt", "password text", "Master password");
}

TEST_F(AccessibleNamesTest, AMessageBoxIsNamedByItsCaption)
{
    const AccessibleTree tree = ReadWhileModal([&] {
        DialogSeam::ShowMessage(
            wxS("Decryption Failed"), wxS("The data could not be decrypted."), MessageIcon::Error, wxOK, &frame());
    });
    bool found = false;
    // A path of one element marks a top-level node. The caption must name the message box's window
    // itself, not only some text inside it.
    for (const auto& node : tree.Nodes())
        found |= node.path.size() == 1 && node.name == "Decryption Failed";
    EXPECT_TRUE(found) << tree.Describe();
    ExpectAllNamed(tree);
}

}  // namespace
