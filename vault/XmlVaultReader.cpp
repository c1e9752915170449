#include "vault/XmlVaultReader.h"

#include "app/Diagnostics.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "vault/WideText.h"
#include "vault/XmlErrorPosition.h"

#include <wx/intl.h>

#include <cstring>
#include <memory>

const unsigned int VAULT_XML_PARSE_OPTIONS =
    pugi::parse_escapes | pugi::parse_eol | pugi::parse_comments | pugi::parse_cdata;

namespace {

// How an attribute's stored text becomes its value.
enum Kind { PLAIN, HEX, ENCRYPTED, GROUP, FIELD_VALUE };

bool Is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

int AccountKind(const char* name)
{
    if (Is(name, "url"))
        return HEX;
    if (Is(name, "group"))
        return GROUP;
    return Is(name, "name") || Is(name, "extra") ? ENCRYPTED : PLAIN;
}

int LoginKind(const char* name)
{
    if (Is(name, "url"))
        return HEX;
    return Is(name, "u") || Is(name, "p") ? ENCRYPTED : PLAIN;
}

int FieldKind(const char* name)
{
    return Is(name, "value") ? FIELD_VALUE : PLAIN;
}

wxString Utf8(const char* text)
{
    return WideFromUtf8(text, std::strlen(text));
}

// What a node is called in reports: an element's name, any other node's text.
wxString RowName(const pugi::xml_node& node)
{
    return Utf8(node.type() == pugi::node_element ? node.name() : node.value());
}

size_t ElementChildren(const pugi::xml_node& node)
{
    size_t count = 0;
    for (const pugi::xml_node& child : node.children())
        count += child.type() == pugi::node_element ? 1 : 0;
    return count;
}

// The in-place parse buffer holds the whole document: wiped when released.
struct WipedBuffer {
    explicit WipedBuffer(size_t size) : data(new char[size]), size(size) {}
    ~WipedBuffer() { SecureWipe(data.get(), size); }
    std::unique_ptr<char[]> data;
    size_t size;
};

}  // namespace

XmlVaultReader::XmlVaultReader(const std::string& keyhex)
    : m_keyhex(keyhex),
      m_noGroup(wxGetTranslation(wxS("(none)"))),
      // Reported when absent, in this order.
      m_account({"name", "urid", "id", "url", "m", "http", "fav", "favico", "autologin", "basic_auth", "group",
                 "fiid", "genpw", "extra", "isbookmark", "never_autofill", "last_touch", "sharedfromaid"},
                AccountKind),
      m_login({"u", "p", "url", "urid", "submit_id", "captcha_id", "custom_js", "o"}, LoginKind),
      m_field({"name", "type"}, FieldKind)
{
}

XmlVaultReader::~XmlVaultReader()
{
    SecureWipe(m_keyhex);
}

bool XmlVaultReader::Read(const char* text, size_t length, VaultData& out)
{
    if (m_keyhex.empty())
        ReportError(false, wxS("ParseXml() keyhextemp not defined"));

    WipedBuffer buffer(length);
    std::memcpy(buffer.data.get(), text, length);
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer_inplace(buffer.data.get(), length, VAULT_XML_PARSE_OPTIONS, pugi::encoding_utf8);
    if (!result) {
        // The nodes read before the error stay in the document and are used.
        int row = 0;
        int column = 0;
        XmlErrorPosition(text, length, static_cast<size_t>(result.offset), row, column);
        ReportError(false, wxString::Format(wxS("ParseXml() parse error row=%d column=%d desc=%s"), row, column,
                                            Utf8(result.description())));
    }

    const pugi::xml_node root = document.document_element();
    if (!root) {
        ReportError(false, wxS("ParseXml() failed to get root element"));
        return false;
    }
    if (!Is(root.name(), "response"))
        ReportError(false, wxS("ParseXml() invalid root=") + Utf8(root.name()));

    for (const pugi::xml_node& child : root.children()) {
        if (child.type() == pugi::node_element && Is(child.name(), "accounts"))
            ReadAccounts(child, out);
    }
    return true;
}

void XmlVaultReader::ReadAccounts(const pugi::xml_node& accounts, VaultData& out)
{
    // A second "accounts" element adds to the same attributes, later values winning.
    for (const pugi::xml_attribute& attribute : accounts.attributes())
        out.attributes.insert_or_assign(Utf8(attribute.name()), Utf8(attribute.value()));
    if (!out.attributes.Has(wxS("accts_version")))
        ReportError(false, wxS("ParseXml() failed to find accts_version"));

    out.accounts.reserve(out.accounts.size() + ElementChildren(accounts));
    for (const pugi::xml_node& child : accounts.children()) {
        const bool element = child.type() == pugi::node_element;
        if (!element || !Is(child.name(), "account"))
            ReportError(false, wxS("ParseXml() rowname is not 'account' rowname=") + RowName(child));
        if (!element) {
            ReportError(false, wxS("ParseXml() failed to get root element for account"));
            continue;
        }
        out.accounts.emplace_back();
        ReadAccount(child, out.accounts.back());
    }
}

void XmlVaultReader::ReadAccount(const pugi::xml_node& element, Account& account)
{
    m_account.Read(element);
    AttributeMap& attributes = account.attributes;
    attributes.reserve(m_account.Size() + 1);
    Store(m_account, attributes, false);
    ReportMissing(m_account, wxS("account"));

    // Secure notes have no address; "sn" is always present afterwards.
    const char* sn = m_account.Find("sn");
    if (!sn)
        attributes[wxS("sn")] = wxS("0");
    else if (Is(sn, "1") && m_account.Find("url"))
        attributes[wxS("url")].clear();

    for (const pugi::xml_node& child : element.children("login")) {
        account.logins.emplace_back();
        ReadLogin(child, account.logins.back());
    }
}

void XmlVaultReader::ReadLogin(const pugi::xml_node& element, Login& login)
{
    m_login.Read(element);
    login.attributes.reserve(m_login.Size());
    Store(m_login, login.attributes, false);
    ReportMissing(m_login, wxS("login"));

    login.fields.reserve(ElementChildren(element));
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (!Is(child.name(), "field") && !Is(child.name(), "otherfield"))
            ReportError(false, wxS("ParseXml() rowname is not 'field' or 'otherfield' rowname=") + Utf8(child.name()));
        login.fields.emplace_back();
        ReadField(child, login.fields.back());
    }
}

void XmlVaultReader::ReadField(const pugi::xml_node& element, FormField& field)
{
    m_field.Read(element);
    // Text and password values are stored encrypted; other types in clear.
    const char* type = m_field.Find("type");
    const bool secret = type && (Is(type, "text") || Is(type, "password"));
    field.attributes.reserve(m_field.Size());
    Store(m_field, field.attributes, secret);
    ReportMissing(m_field, wxS("field"));
}

void XmlVaultReader::Store(const AttributeLayout& layout, AttributeMap& attributes, bool secretValue) const
{
    for (size_t i = 0; i < layout.Size(); ++i) {
        wxString name = layout.WideName(i);
        wxString value = Value(layout.Kind(i), layout.Value(i), secretValue);
        attributes.Take(name, value);
    }
}

// Returns its result directly: wxString has no move, so assigning a
// temporary would copy it.
wxString XmlVaultReader::Value(int kind, const char* raw, bool secretValue) const
{
    switch (kind) {
    case HEX:
        return DecodeHexAttribute(raw);
    case ENCRYPTED:
        return DecryptValue(raw);
    case GROUP:
        return Group(raw);
    case FIELD_VALUE:
        return secretValue ? DecryptValue(raw) : Utf8(raw);
    default:
        return Utf8(raw);
    }
}

wxString XmlVaultReader::Group(const char* raw) const
{
    const wxString group = DecryptValue(raw);
    return group.empty() ? m_noGroup : group;
}

void XmlVaultReader::ReportMissing(const AttributeLayout& layout, const wxString& what) const
{
    for (const wxString& name : layout.Missing())
        ReportError(false, wxS("ParseXml() missing ") + what + wxS(" attribute attr=") + name);
}

wxString XmlVaultReader::DecryptValue(const char* value) const
{
    return DecryptAttribute(value, std::strlen(value), m_keyhex);
}
