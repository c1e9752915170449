#include "ui/main/TextSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace std::string_literals;

namespace {

// What a plain search finds: the first place, or none.
const char* Expected(const std::string& text, std::string_view needle)
{
    const size_t at = std::string_view(text).find(needle);
    return at == std::string_view::npos ? nullptr : text.data() + at;
}

// A needle at every place of a text longer than one block of sixteen, so it
// starts and ends in every position of a block and in the tail after the
// last whole block, among decoys that share its first or last byte.
TEST(TextSearchTest, FindsTheFirstPlaceWhereverItStarts)
{
    for (const std::string needle : {"x", "mail", "ñ", "по", "ab", "aXb", "abcdefghijklmnopqrstu"}) {
        for (size_t place = 0; place < 50; ++place) {
            std::string text(50 + needle.size(), '.');
            for (size_t i = 0; i < text.size(); i += 3)
                text[i] = needle.front();
            for (size_t i = 1; i < text.size(); i += 4)
                text[i] = needle.back();
            text.replace(place, needle.size(), needle);
            SCOPED_TRACE(needle + " at " + std::to_string(place));
            EXPECT_EQ(TextSearch::Find(text.data(), text.size(), needle), Expected(text, needle));
            // Cut just before the needle ends: not found there.
            const std::string cut = text.substr(0, place + needle.size() - 1);
            EXPECT_EQ(TextSearch::Find(cut.data(), cut.size(), needle), Expected(cut, needle));
        }
    }
}

TEST(TextSearchTest, EdgeCases)
{
    const std::string text = "alpha\0beta"s;
    EXPECT_EQ(TextSearch::Find(text.data(), text.size(), ""), text.data());
    EXPECT_EQ(TextSearch::Find(text.data(), text.size(), "alphabet"), nullptr);
    EXPECT_EQ(TextSearch::Find(text.data(), text.size(), "a\0b"s), text.data() + 4);
    EXPECT_EQ(TextSearch::Find(text.data(), 3, "alpha"), nullptr);
    EXPECT_EQ(TextSearch::Find(text.data(), 0, "a"), nullptr);
}

}  // namespace
