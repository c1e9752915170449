#include "messaging/ThreadReceive.h"

#include "app/Diagnostics.h"
#include "app/Properties.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "messaging/XmlData.h"
#include "messaging/wxEVENT.h"
#include "platform/LargePages.h"
#include "vault/Utf8Check.h"
#include "vault/XmlErrorPosition.h"
#include "vault/XmlParseMemory.h"

#include <pugixml.hpp>

#include <cstring>
#include <memory>

namespace {

// The same reading as the vault's: entities and line ends decoded, white
// space inside attribute values kept as it is.
const unsigned int ResponseParseOptions = pugi::parse_escapes | pugi::parse_eol | pugi::parse_cdata;

// A real answer holds one or two rows; a body with far more is refused as
// malformed rather than kept, so a hostile answer cannot fill the memory
// with rows.
const size_t MaxChildren = 1000;
// Every element costs at least one "<" (the vault travels escaped inside an
// attribute), so counting them bounds the tree before the parser builds it.
const size_t MaxMarkup = 2 * MaxChildren + 64;

const wxString NameKey = wxS("_name");
// The root's own attributes are not a child's.
const size_t NoChild = static_cast<size_t>(-1);
const wxString SessionKey = wxS("server_sessionid");

wxString Text(const char* utf8)
{
    return FromUtf8(utf8, std::strlen(utf8));
}

// Swapped into the table rather than assigned: assigning would copy. A
// child's large value stays UTF-8 (XmlData::largeValues).
void CopyAttributes(const pugi::xml_node& element, XmlData::AttributeTable& table, XmlData& data, size_t child)
{
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const size_t length = std::strlen(attribute.value());
        if (child != NoChild && length >= XmlData::LargeValueBytes) {
            table.erase(Text(attribute.name()));
            // Text that is not UTF-8 is the empty text, as in the tables.
            std::string& kept = data.largeValues[std::make_pair(child, Text(attribute.name()))];
            if (IsUtf8(attribute.value(), length)) {
                ReserveLarge(kept, length);
                kept.assign(attribute.value(), length);
            }
            continue;
        }
        wxString value = FromUtf8(attribute.value(), length);
        table[Text(attribute.name())].swap(value);
    }
}

pugi::xml_node FirstElement(const pugi::xml_document& document)
{
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element)
            return node;
    }
    return pugi::xml_node();
}

// The offset of the markup character past the limit, or length when there
// are few enough.
size_t MarkupBeyondLimit(const char* text, size_t length)
{
    size_t count = 0;
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '<', length - (p - text)))); ++p) {
        if (++count > MaxMarkup)
            return static_cast<size_t>(p - text);
    }
    return length;
}

// The root's child element past the limit, or none.
pugi::xml_node ChildBeyondLimit(const pugi::xml_node& root)
{
    size_t count = 0;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && ++count > MaxChildren)
            return child;
    }
    return pugi::xml_node();
}

void ReadChildren(const pugi::xml_node& root, XmlData& data, Properties& properties)
{
    const bool rootUsesName = !root.attribute("_name").empty();
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const wxString name = Text(child.name());
        const bool conflict = rootUsesName || name == NameKey || !child.attribute("_name").empty();
        ReportError(!conflict, wxS("Conflict, we use _name internally"));
        XmlData::AttributeTable table;
        table[NameKey] = name;
        CopyAttributes(child, table, data, data.children.size());
        wxString& session = table[SessionKey];
        if (!session.empty())
            properties.SetString(SessionKey, session);
        data.children.push_back(std::move(table));
    }
}

void SendMalformed(const wxEVENT& request, int row, int column, const wxString& description)
{
    wxEVENT reply;
    reply.SetLongParam(wxS("rc"), 2);
    reply.SetLongParam(wxS("errorcode"), 3);
    reply.SetStringParam(
        wxS("errordesc"), wxString::Format(wxS("XML parse error row=%d col=%d desc=%s"), row, column, description));
    request.PostReply(wxS("_callbackdone"), reply);
}

}  // namespace

ThreadReceive::ThreadReceive(Properties& properties) : Threads(wxS("threadreceive")), m_properties(properties)
{
}

ThreadReceive::~ThreadReceive()
{
    Stop();
}

bool ThreadReceive::Parse(
    const std::string& body, XmlData& data, Properties& properties, int& row, int& column, wxString& description)
{
    // The document ends at the first zero byte, as a zero-terminated text would.
    const size_t length = strnlen(body.data(), body.size());
    const size_t beyond = MarkupBeyondLimit(body.data(), length);
    if (beyond < length) {
        XmlErrorPosition(body.data(), length, beyond, row, column);
        description = wxS("Too many elements");
        return false;
    }
    // A vault's answer is megabytes: the parser's copy of it and its tree go
    // to large pages.
    XmlParseMemory treeMemory;
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(body.data(), length, ResponseParseOptions, pugi::encoding_utf8);
    if (!result) {
        XmlErrorPosition(body.data(), length, static_cast<size_t>(result.offset), row, column);
        description = wxString::FromUTF8(result.description());
        return false;
    }
    row = 1;
    column = 1;
    description.clear();
    const pugi::xml_node root = FirstElement(document);
    if (!root)
        return true;
    if (const pugi::xml_node extra = ChildBeyondLimit(root)) {
        XmlErrorPosition(body.data(), length, static_cast<size_t>(extra.offset_debug()), row, column);
        description = wxS("Too many elements");
        return false;
    }
    data.attributes[NameKey] = Text(root.name());
    CopyAttributes(root, data.attributes, data, NoChild);
    ReadChildren(root, data, properties);
    return true;
}

bool ThreadReceive::ProcessMsg(wxEVENT& message)
{
    if (message.GetStringParam(wxS("cmd")) == wxS("exit"))
        return false;

    std::unique_ptr<std::string> body(static_cast<std::string*>(message.TakePointerParam(wxS("__datavector"))));
    auto data = std::make_unique<XmlData>();
    int row = 1;
    int column = 1;
    wxString description;
    // Both sides of the choice are references: a temporary on one side
    // would make the whole answer be copied.
    static const std::string noBody;
    const bool parsed = Parse(body ? *body : noBody, *data, m_properties, row, column, description);
    if (body)
        SecureWipe(*body);
    body.reset();

    // A body that breaks off after the root's start tag is not a response,
    // even though the root already carries "rc".
    const XmlData::AttributeTable& root = data->attributes;
    const auto name = root.find(NameKey);
    const bool wellFormed =
        parsed && name != root.end() && name->second == wxS("tessarin") && root.count(wxS("rc")) != 0;
    if (!wellFormed) {
        SendMalformed(message, row, column, description);
        return true;
    }
    wxEVENT reply;
    reply.SetLongParam(wxS("rc"), 0);
    reply.SetXmlData(data.get());
    if (message.PostReply(wxS("_callbackdone"), reply))
        data.release();
    return true;
}
