#include "tests/ui/support/AccessibleTree.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

// The reader itself: a plain window's button is read with its label, and a
// text field with nothing naming it is reported.
TEST(AccessibleTreeTest, ReadsNamedControlsAndReportsUnnamedOnes)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxS("Reader check"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxButton(frame, wxID_ANY, wxS("Open")));
    sizer->Add(new wxTextCtrl(frame, wxID_ANY, wxS("typed")));
    frame->SetSizerAndFit(sizer);
    frame->Show();

    const AccessibleTree tree = AccessibleTree::Read();
    frame->Destroy();

    ASSERT_EQ(tree.Error(), "");
    EXPECT_EQ(tree.Named("push button", "Open").size(), 1u) << tree.Describe();
    const auto fields = tree.InWindow("Reader check", "text");
    ASSERT_EQ(fields.size(), 1u) << tree.Describe();
    EXPECT_EQ(fields[0].text, "typed");
    EXPECT_TRUE(fields[0].unnamed);
    ASSERT_EQ(tree.UnnamedControls().size(), 1u) << tree.Describe();
    EXPECT_EQ(tree.UnnamedControls()[0].rfind("Reader check: text at ", 0), 0u);
}
