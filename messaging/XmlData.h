#pragma once

#include <wx/string.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A parsed service response: the root element's attributes plus "_name" (the
// root's name), and one attribute map (plus "_name") per child element of
// the root, in document order. Text, grandchildren and other top-level
// elements are not kept. Values may be keys, so they are wiped on release.
//
// A child's value of LargeValueBytes or more (the vault document) is kept as
// its UTF-8 bytes in largeValues instead of in the child's table: as wide
// text it would take four bytes a character.
struct XmlData {
    using AttributeTable = std::map<wxString, wxString>;
    static const size_t LargeValueBytes = 64 * 1024;

    XmlData() = default;
    ~XmlData();
    XmlData(const XmlData&) = delete;
    XmlData& operator=(const XmlData&) = delete;

    // The UTF-8 value of a child's attribute, large or not; empty when
    // absent. A large value is moved out, not copied.
    std::string TakeUtf8Value(size_t child, const wxString& name);

    AttributeTable attributes;
    std::vector<AttributeTable> children;
    // By child index and attribute name.
    std::map<std::pair<size_t, wxString>, std::string> largeValues;
};
