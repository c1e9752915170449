#include "vault/XmlParseMemory.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <thread>

namespace {

std::string Document(int elements)
{
    std::string xml = "<r>";
    for (int i = 0; i < elements; ++i)
        xml += "<e a=\"" + std::to_string(i) + "\" b=\"x &amp; y\"/>";
    return xml + "</r>";
}

int Count(const pugi::xml_document& document)
{
    int count = 0;
    for (const pugi::xml_node& child : document.document_element().children())
        count += child.attribute("b").value() == std::string("x & y") ? 1 : 0;
    return count;
}

// Trees built inside the scope, outside it, on another thread at the same
// time, and a tree from before the scope that is dropped inside it: each
// piece goes back where it came from (the sanitizer build checks the frees).
TEST(XmlParseMemoryTest, EachTreeIsFreedWhereItWasAllocated)
{
    const std::string xml = Document(20000);
    auto before = std::make_unique<pugi::xml_document>();
    ASSERT_TRUE(before->load_string(xml.c_str()));
    int elsewhere = 0;
    {
        XmlParseMemory memory;
        std::thread other([&xml, &elsewhere] {
            pugi::xml_document document;
            if (document.load_string(xml.c_str()))
                elsewhere = Count(document);
        });
        pugi::xml_document inside;
        ASSERT_TRUE(inside.load_string(xml.c_str()));
        EXPECT_EQ(Count(inside), 20000);
        EXPECT_EQ(Count(*before), 20000);
        before.reset();
        other.join();
    }
    EXPECT_EQ(elsewhere, 20000);
    pugi::xml_document after;
    ASSERT_TRUE(after.load_string(xml.c_str()));
    EXPECT_EQ(Count(after), 20000);
}

}  // namespace
