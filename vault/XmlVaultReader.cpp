#include "vault/XmlVaultReader.h"

#include "app/Diagnostics.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "vault/Utf8Check.h"
#include "vault/WideText.h"
#include "vault/XmlErrorPosition.h"
#include "vault/XmlParseMemory.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>

const unsigned int VAULT_XML_PARSE_OPTIONS =
    pugi::parse_escapes | pugi::parse_eol | pugi::parse_comments | pugi::parse_cdata;

namespace {

// How an attribute's stored text becomes its value.
enum Kind { PLAIN, HEX, ENCRYPTED, GROUP, FIELD_VALUE };

// Below this many bytes of distinct encrypted values a second thread costs
// more than it saves.
const size_t PARALLEL_MINIMUM_BYTES = 256 * 1024;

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

// A value the parser left in place, kept when it is UTF-8.
std::string_view PlainValue(const char* text)
{
    const size_t length = std::strlen(text);
    return IsUtf8(text, length) ? std::string_view(text, length) : std::string_view();
}

// Decoded over its own stored text, which the parse buffer lets us write.
std::string_view HexValue(const char* text)
{
    char* place = const_cast<char*>(text);
    const size_t length = DecodeHexAttributeInto(text, std::strlen(text), place);
    return IsUtf8(place, length) ? std::string_view(place, length) : std::string_view();
}

// The element in document order that the parser stopped inside of, when it
// stopped before that element's start tag was complete: a cut inside a tag's
// name or attributes, or between the "/" and ">" of an empty element.
pugi::xml_node CutElement(const pugi::xml_document& document, const pugi::xml_parse_result& result,
                          const char* buffer, size_t length)
{
    const bool insideTag = result.status == pugi::status_bad_start_element ||
                           result.status == pugi::status_bad_attribute ||
                           (result.status == pugi::status_bad_end_element && result.offset >= 1 &&
                            static_cast<size_t>(result.offset) < length && buffer[result.offset] == '/' &&
                            buffer[result.offset - 1] != '<');
    if (!insideTag)
        return pugi::xml_node();
    pugi::xml_node last = document.last_child();
    while (last && last.last_child())
        last = last.last_child();
    while (last && last.type() != pugi::node_element)
        last = last.parent();
    // An element with content had its start tag completed.
    return last && !last.first_child() ? last : pugi::xml_node();
}

}  // namespace

XmlVaultReader::XmlVaultReader(const std::string& keyhex)
    : m_keyhex(keyhex),
      m_noGroup(ToUtf8(wxGetTranslation(wxS("(none)")))),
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

ParseResult XmlVaultReader::Read(std::string document, VaultData& out)
{
    ParseResult outcome;
    if (m_keyhex.empty())
        ReportError(false, wxS("ParseXml() keyhextemp not defined"));

    // The document becomes part of the vault: its values are rewritten in
    // place and the model points into it.
    std::string& text = out.arena.Adopt(std::move(document));
    NameInterner names(out.arena);
    m_names = &names;
    m_tables = &out.tables;
    m_noGroupText = out.arena.Store(m_noGroup);

    XmlParseMemory treeMemory;
    m_pending = decltype(m_pending)(ArenaAllocator<Pending>(&treeMemory.Arena()));
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer_inplace(&text[0], text.size(), VAULT_XML_PARSE_OPTIONS, pugi::encoding_utf8);
    if (!result) {
        // The nodes read before the error stay in the document and are used.
        XmlErrorPosition(text.data(), text.size(), static_cast<size_t>(result.offset), outcome.errorRow,
                         outcome.errorColumn);
        outcome.partial = true;
        ReportError(false, wxString::Format(wxS("ParseXml() parse error row=%d column=%d desc=%s"),
                                            outcome.errorRow, outcome.errorColumn, Utf8(result.description())));
        m_cutElement = CutElement(parsed, result, text.data(), text.size());
    }

    pugi::xml_node root = parsed.document_element();
    if (Skipped(root))
        root = pugi::xml_node();
    if (!root) {
        ReportError(false, wxS("ParseXml() failed to get root element"));
        return outcome;
    }
    if (!Is(root.name(), "response"))
        ReportError(false, wxS("ParseXml() invalid root=") + Utf8(root.name()));

    for (const pugi::xml_node& child : root.children()) {
        if (child.type() == pugi::node_element && Is(child.name(), "accounts") && !Skipped(child))
            ReadAccounts(child, out);
    }
    DecryptPending(treeMemory.Arena());
    m_pending = decltype(m_pending)();
    m_names = nullptr;
    m_tables = nullptr;
    outcome.ok = true;
    return outcome;
}

void XmlVaultReader::ReadAccounts(const pugi::xml_node& accounts, VaultData& out)
{
    // A second "accounts" element adds to the same attributes, later values winning.
    for (const pugi::xml_attribute& attribute : accounts.attributes())
        out.attributes.Set(m_names->Intern(attribute.name()), PlainValue(attribute.value()));
    if (!out.attributes.Has("accts_version"))
        ReportError(false, wxS("ParseXml() failed to find accts_version"));

    out.accounts.reserve(out.accounts.size() + ElementChildren(accounts));
    for (const pugi::xml_node& child : accounts.children()) {
        if (Skipped(child))
            continue;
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
    m_account.Read(element, *m_names);
    AttributeMap& attributes = account.attributes;
    // Room for "sn" too: the queued values point at their entries, which
    // must not move. The layout's names come in order, so each is appended
    // or put just before "sn", never in front of an entry already queued.
    attributes.reserve(m_account.Size() + 1, m_tables);
    // Secure notes have no address; "sn" is always present afterwards.
    const char* sn = m_account.Find("sn");
    if (!sn)
        attributes.Set("sn", "0");
    Store(m_account, attributes, false);
    ReportMissing(m_account, wxS("account"));
    if (sn && Is(sn, "1") && m_account.Find("url"))
        attributes.Set("url", std::string_view());

    for (const pugi::xml_node& child : element.children("login")) {
        if (Skipped(child))
            continue;
        account.logins.emplace_back();
        ReadLogin(child, account.logins.back());
    }
}

void XmlVaultReader::ReadLogin(const pugi::xml_node& element, Login& login)
{
    m_login.Read(element, *m_names);
    login.attributes.reserve(m_login.Size(), m_tables);
    Store(m_login, login.attributes, false);
    ReportMissing(m_login, wxS("login"));

    login.fields.reserve(ElementChildren(element));
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() != pugi::node_element || Skipped(child))
            continue;
        if (!Is(child.name(), "field") && !Is(child.name(), "otherfield"))
            ReportError(false, wxS("ParseXml() rowname is not 'field' or 'otherfield' rowname=") + Utf8(child.name()));
        login.fields.emplace_back();
        ReadField(child, login.fields.back());
    }
}

void XmlVaultReader::ReadField(const pugi::xml_node& element, FormField& field)
{
    m_field.Read(element, *m_names);
    // Text and password values are stored encrypted; other types in clear.
    const char* type = m_field.Find("type");
    const bool secret = type && (Is(type, "text") || Is(type, "password"));
    field.attributes.reserve(m_field.Size(), m_tables);
    Store(m_field, field.attributes, secret);
    ReportMissing(m_field, wxS("field"));
}

void XmlVaultReader::Store(const AttributeLayout& layout, AttributeMap& attributes, bool secretValue)
{
    for (size_t i = 0; i < layout.Size(); ++i) {
        const char* raw = layout.Value(i);
        AttributeMap::Entry& slot = attributes.Slot(layout.Name(i));
        int kind = layout.Kind(i);
        if (kind == FIELD_VALUE)
            kind = secretValue ? ENCRYPTED : PLAIN;
        switch (kind) {
        case HEX:
            slot.SetValue(HexValue(raw));
            break;
        case ENCRYPTED:
        case GROUP:
            slot.SetValue(std::string_view());
            m_pending.push_back({&slot, raw, std::strlen(raw), kind == GROUP});
            break;
        default:
            slot.SetValue(PlainValue(raw));
        }
    }
}

void XmlVaultReader::ReportMissing(const AttributeLayout& layout, const wxString& what) const
{
    for (const wxString& name : layout.Missing())
        ReportError(false, wxS("ParseXml() missing ") + what + wxS(" attribute attr=") + name);
}

void XmlVaultReader::DecryptPending(LargePageArena& scratch)
{
    using Indexes = std::vector<uint32_t, ArenaAllocator<uint32_t>>;
    const ArenaAllocator<uint32_t> memory(&scratch);
    const size_t count = m_pending.size();

    // One decryption per distinct stored text: a group name or a username
    // repeats across many sites. The first of each text is found through an
    // open-addressing table of indexes.
    const uint32_t none = UINT32_MAX;
    size_t buckets = 16;
    while (buckets < count * 2)
        buckets *= 2;
    Indexes table(buckets, none, memory);
    Indexes source(count, 0, memory);
    Indexes distinct(memory);
    size_t totalBytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Pending& value = m_pending[i];
        const std::string_view text(value.text, value.length);
        size_t bucket = std::hash<std::string_view>()(text) & (buckets - 1);
        while (table[bucket] != none &&
               std::string_view(m_pending[table[bucket]].text, m_pending[table[bucket]].length) != text)
            bucket = (bucket + 1) & (buckets - 1);
        if (table[bucket] != none) {
            source[i] = table[bucket];
            continue;
        }
        table[bucket] = source[i] = i;
        if (value.length > 0) {
            distinct.push_back(i);
            totalBytes += value.length;
        }
    }

    // Each value is decrypted over its own stored text. The second thread
    // takes only ECB values: a CBC value that fails shows a box, which
    // belongs to the calling thread.
    Indexes mine(memory);
    Indexes helpers(memory);
    size_t helperBytes = 0;
    const bool parallel = totalBytes >= PARALLEL_MINIMUM_BYTES;
    for (uint32_t i : distinct) {
        const Pending& value = m_pending[i];
        if (parallel && value.text[0] != '!' && helperBytes < totalBytes / 2) {
            helpers.push_back(i);
            helperBytes += value.length;
        } else {
            mine.push_back(i);
        }
    }
    auto decrypt = [this](const Indexes& indexes) {
        for (uint32_t i : indexes) {
            Pending& value = m_pending[i];
            char* place = const_cast<char*>(value.text);
            const size_t length = DecryptAttributeInto(value.text, value.length, m_keyhex, place);
            value.slot->SetValue(IsUtf8(place, length) ? std::string_view(place, length) : std::string_view());
        }
    };
    if (helpers.empty()) {
        decrypt(mine);
    } else {
        // The helper's prepared key is wiped when its thread ends.
        std::thread helper([&decrypt, &helpers] { decrypt(helpers); });
        decrypt(mine);
        helper.join();
    }

    for (uint32_t i = 0; i < count; ++i) {
        Pending& value = m_pending[i];
        if (source[i] != i)
            value.slot->SetValue(m_pending[source[i]].slot->Value());
        if (value.group && value.slot->Value().empty())
            value.slot->SetValue(m_noGroupText);
    }
    m_pending.clear();
}
