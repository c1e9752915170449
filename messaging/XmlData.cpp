#include "messaging/XmlData.h"

namespace {

void Wipe(XmlData::AttributeTable& table)
{
    for (auto& entry : table) {
        for (wxString::iterator it = entry.second.begin(); it != entry.second.end(); ++it)
            *it = wxS('\0');
    }
}

}  // namespace

XmlData::~XmlData()
{
    Wipe(attributes);
    for (AttributeTable& child : children)
        Wipe(child);
}
