/*
 * Releases a parsed response by overwriting every attribute value and every large UTF-8 value
 * before the tables are destroyed. It also hands out one child's attribute as UTF-8, moving a
 * large value out of largeValues so that no second copy stays behind.
 */
#include "messaging/XmlData.h"

#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"

namespace {

void Wipe(XmlData::AttributeTable& table)
{
    // Only values are overwritten, character by character in place; the attribute names are left
    // as they are.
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
    for (auto& entry : largeValues)
        SecureWipe(entry.second);
}

std::string XmlData::TakeUtf8Value(size_t child, const wxString& name)
{
    const auto large = largeValues.find(std::make_pair(child, name));
    if (large != largeValues.end()) {
        std::string value = std::move(large->second);
        largeValues.erase(large);
        return value;
    }
    // An index past the last child gives an empty string, as does a name the child lacks.
    if (child >= children.size())
        return std::string();
    const auto found = children[child].find(name);
    return found == children[child].end() ? std::string() : ToUtf8(found->second);
}
