#pragma once

#include <wx/string.h>

#include <map>
#include <vector>

// A parsed service response: the root element's attributes plus "_name" (the
// root's name), and one attribute map (plus "_name") per child element of
// the root, in document order. Text, grandchildren and other top-level
// elements are not kept. Values may be keys, so they are wiped on release.
struct XmlData {
    using AttributeTable = std::map<wxString, wxString>;

    XmlData() = default;
    ~XmlData();
    XmlData(const XmlData&) = delete;
    XmlData& operator=(const XmlData&) = delete;

    AttributeTable attributes;
    std::vector<AttributeTable> children;
};
