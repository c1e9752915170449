/*
 * Checks IsValidEmail against a table of strings. Each is converted from UTF-8 with its full
 * length, so the embedded NUL byte reaches the check.
 */
#include "app/EmailAddress.h"

#include <gtest/gtest.h>

#include <string>

TEST(EmailAddressTest, Shapes)
{
    struct Case {
        std::string text;
        bool valid;
    };
    // Accepted: non-ASCII letters, and & ' * + - / = ? ^ _ { } ~ before the @. Rejected: blanks,
    // control characters, a second @, an empty part, a domain without a dot or ending in one, and
    // the other punctuation listed.
    const Case cases[] = {
        {"a@b.c", true},
        {"first.last+tag@mail.example.com", true},
        {"\xC3\xA9l\xC3\xA8ve@\xC3\xA9"
         "cole.example",
            true},
        {"a@b.c.", false},
        {"first.last@example", false},
        {"@b.c", false},
        {"a@.c", false},
        {"a@b.", false},
        {"a b@c.d", false},
        {"a@b@c.d", false},
        {"ab.c", false},
        {"", false},
        {"a\t@b.c", false},
        {std::string("a\0@b.c", 6), false},
        {"a!@b.c", false},
        {"a%@b.c", false},
        {"a&'*+-/=?^_{}~@b.c", true},
        {"a(@b.c", false},
        {"a,@b.c", false},
        {"a:@b.c", false},
        {"a;@b.c", false},
        {"a<@b.c", false},
        {"a[@b.c", false},
        {"a\\@b.c", false},
        {"a`@b.c", false},
        {"a|@b.c", false},
        {"a\x7F@b.c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, IsValidEmail(wxString::FromUTF8(c.text.data(), c.text.size()))) << c.text;
}
