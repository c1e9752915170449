#include "ui/open/SecretText.h"

#include <gtest/gtest.h>

#include <string>

// A wxString keeps its last narrow conversion in a buffer of its own; the
// wipe must reach that copy too, whatever the text's characters.
TEST(SecretTextTest, WipeOverwritesTheWideTextAndItsNarrowCopy)
{
    for (const char* secret : {"Padlock-Test master #4821", "pässwörd ключ 🔑"}) {
        wxString text = wxString::FromUTF8(secret);
        const char* narrow = text.utf8_str().data();
        ASSERT_EQ(std::string(narrow), secret);
        const size_t length = std::string(secret).size();

        WipeText(text);

        EXPECT_TRUE(text.empty());
        EXPECT_EQ(std::string(narrow, length), std::string(length, '\0')) << secret;
    }
}
