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

// A value as long as a vault stays UTF-8 beside the row's table; short
// values stay in the table, and the root's own attributes are never moved.
TEST(ThreadReceiveTest, LargeRowValuesStayUtf8)
{
    const std::string large(XmlData::LargeValueBytes, 'x');
    const std::string text = "\xc3\xa9t\xc3\xa9 &amp; " + large;
    const std::string body = "<tessarin rc=\"OK\" big=\"" + large + "\"><data short=\"s\" xml=\"" + text +
        "\" bad=\"\xff" + large + "\"/></tessarin>";
    Properties properties;
    XmlData data;
    int row = 0;
    int column = 0;
    wxString description;
    ASSERT_TRUE(ThreadReceive::Parse(body, data, properties, row, column, description));
    ASSERT_EQ(data.children.size(), 1u);
    EXPECT_EQ(data.children[0].count(wxS("xml")), 0u);
    EXPECT_EQ(data.children[0].at(wxS("short")), wxS("s"));
    EXPECT_EQ(data.attributes.at(wxS("big")).length(), large.size());
    EXPECT_EQ(data.TakeUtf8Value(0, wxS("xml")), "\xc3\xa9t\xc3\xa9 & " + large);
    EXPECT_EQ(data.TakeUtf8Value(0, wxS("xml")), "");
    EXPECT_EQ(data.TakeUtf8Value(0, wxS("short")), "s");
    EXPECT_EQ(data.TakeUtf8Value(0, wxS("bad")), "");
}

}  // namespace
