#include "messaging/ThreadReceive.h"

#include "app/Properties.h"
#include "messaging/XmlData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Answer(size_t rows, const char* row)
{
    std::string body = "<tessarin rc=\"OK\">\n";
    for (size_t i = 0; i < rows; ++i)
        body += row;
    return body + "</tessarin>";
}

// Rows beyond the limit make the answer malformed, whether they are empty
// elements or pairs of tags; up to the limit every row is kept.
TEST(ThreadReceiveTest, AnswerWithTooManyRowsIsMalformed)
{
    const struct {
        const char* label;
        size_t rows;
        const char* row;
        bool parsed;
    } cases[] = {
        {"at the limit", 1000, "<data a=\"1\"/>", true},
        {"one row more", 1001, "<data a=\"1\"/>", false},
        {"rows with end tags", 1001, "<data></data>", false},
        {"a flood of rows", 200000, "<r/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Properties properties;
        XmlData data;
        int row = 0;
        int column = 0;
        wxString description;
        EXPECT_EQ(ThreadReceive::Parse(Answer(c.rows, c.row), data, properties, row, column, description), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(data.children.size(), c.rows);
            continue;
        }
        EXPECT_TRUE(data.children.empty());
        EXPECT_EQ(row, 2);
        EXPECT_GT(column, 1000);
        EXPECT_EQ(description, wxS("Too many elements"));
    }
}

}  // namespace
