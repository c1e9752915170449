#include "vault/Utf8Check.h"

#include <wx/string.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The model keeps exactly the texts the wide conversion accepts, so the
// check must agree with it, ASCII runs of any length around a sequence too.
TEST(Utf8CheckTest, AgreesWithTheWideConversion)
{
    const struct {
        const char* label;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"ascii", "plain text", true},
        {"two bytes", "caf\xc3\xa9", true},
        {"three bytes", "\xe6\x97\xa5\xe6\x9c\xac", true},
        {"four bytes", "smile \xf0\x9f\x98\x80", true},
        {"after a long ascii run", std::string(17, 'a') + "\xc3\xa9" + std::string(9, 'b'), true},
        {"lone continuation",
            "a\x80"
            "b",
            false},
        {"truncated sequence", "abc\xe6\x97", false},
        {"c0 lead", "\xc0\xaf", false},
        {"f5 lead", "\xf5\x80\x80\x80", false},
        {"missing continuation",
            std::string(8, 'x') +
                "\xc3"
                "x",
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(IsUtf8(c.bytes.data(), c.bytes.size()), c.utf8);
        EXPECT_EQ(!wxString::FromUTF8(c.bytes.data(), c.bytes.size()).empty(), c.utf8);
    }
}

}  // namespace
