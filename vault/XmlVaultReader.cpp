#include "vault/XmlVaultReader.h"

#include "app/Diagnostics.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "platform/SideBySide.h"
#include "vault/Utf8Check.h"
#include "vault/WideText.h"
#include "vault/XmlErrorPosition.h"
#include "vault/XmlParseMemory.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <thread>

const unsigned int VAULT_XML_PARSE_OPTIONS =
    pugi::parse_escapes | pugi::parse_eol | pugi::parse_comments | pugi::parse_cdata;

namespace {

// How an attribute's stored text becomes its value.
enum Kind { PLAIN, HEX, ENCRYPTED, FIELD_VALUE };

// Below this many bytes of distinct encrypted values a second thread costs
// more than it saves.
const size_t PARALLEL_MINIMUM_BYTES = 256 * 1024;

// Below this many bytes of accounts a second thread costs more than it saves.
const size_t SPLIT_MINIMUM_BYTES = 8 * 1024 * 1024;

bool Is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

int AccountKind(std::string_view name)
{
    if (name == "url")
        return HEX;
    return name == "name" || name == "group" || name == "extra" ? ENCRYPTED : PLAIN;
}

int LoginKind(std::string_view name)
{
    if (name == "url")
        return HEX;
    return name == "u" || name == "p" ? ENCRYPTED : PLAIN;
}

int FieldKind(std::string_view name)
{
    return name == "value" ? FIELD_VALUE : PLAIN;
}

bool IsHex(std::string_view text)
{
    for (const char c : text) {
        if (HexDigitValue(c) < 0)
            return false;
    }
    return true;
}

// Sites are read one by one, their number unknown until the end: once some
// are read, room for as many more as the rest of the document holds at the
// same size a site, and a little more, spares the doubling of the vector
// and its unused half.
size_t ExpectedCount(size_t count, size_t bytesRead, size_t bytesTotal)
{
    if (count < 64 || bytesRead == 0)
        return std::max<size_t>(64, count * 2);
    return count + count * (bytesTotal - bytesRead) / bytesRead * 21 / 20 + 16;
}

// The first start tag of an "account" element at or after from; npos when
// there is none. In the plain form every '<' begins a tag.
size_t AccountTagFrom(const std::string& text, size_t from)
{
    const std::string_view tag = "<account";
    for (size_t at = text.find(tag, from); at != std::string::npos; at = text.find(tag, at + 1)) {
        const size_t next = at + tag.size();
        if (next < text.size() && std::string_view(" \t\r\n/>").find(text[next]) != std::string_view::npos)
            return at;
    }
    return std::string::npos;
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

// The element in document order that the parser stopped inside of, when it
// stopped before that element's start tag was complete: a cut inside a tag's
// name or attributes, or between the "/" and ">" of an empty element.
pugi::xml_node CutElement(
    const pugi::xml_document& document, const pugi::xml_parse_result& result, const char* buffer, size_t length)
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

struct XmlVaultReader::SecondHalf {
    explicit SecondHalf(size_t start) : from(start) {}
    ~SecondHalf()
    {
        if (thread.joinable())
            thread.join();
    }
    SecondHalf(const SecondHalf&) = delete;
    SecondHalf& operator=(const SecondHalf&) = delete;

    void Read(const std::string& text)
    {
        try {
            read = reader.ReadAccountsFrom(text, from, vault, scratch, end);
        } catch (const std::exception&) {
            read = false;
        }
    }

    // In this order, so that the reader, whose queue lies in the scratch
    // memory, goes first.
    LargePageArena scratch;
    VaultData vault;
    // It decrypts nothing, so it has no key.
    XmlVaultReader reader{std::string()};
    const size_t from;
    size_t end = 0;
    bool read = false;
    std::thread thread;
};

XmlVaultReader::XmlVaultReader(const std::string& keyhex)
    : m_keyhex(keyhex), m_noGroup(ToUtf8(wxGetTranslation(wxS("(none)")))),
      // Reported when absent, in this order.
      m_account({"name", "urid", "id", "url", "m", "http", "fav", "favico", "autologin", "basic_auth", "group", "fiid",
                    "genpw", "extra", "isbookmark", "never_autofill", "last_touch", "sharedfromaid"},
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
    m_arena = &out.arena;
    m_noGroupText = out.arena.Store(m_noGroup);

    XmlParseMemory treeMemory;
    m_pending = decltype(m_pending)(ArenaAllocator<AttributeMap::Entry*>(&treeMemory.Arena()));
    if (ReadPlainForm(text, out) || ParseAndReadTree(text, out, outcome)) {
        DecryptPending(treeMemory.Arena());
        outcome.ok = true;
    }
    m_pending = decltype(m_pending)();
    SecureWipe(m_converted);
    m_names = nullptr;
    m_tables = nullptr;
    m_arena = nullptr;
    return outcome;
}

bool XmlVaultReader::ReadPlainForm(const std::string& text, VaultData& out)
{
    const AttributeMap attributesBefore = out.attributes;
    const size_t accountsBefore = out.accounts.size();
    m_plainForm = true;
    SimpleXmlScanner scanner(text.data(), text.size());
    const bool read = scanner.Next() == SimpleXmlScanner::Token::Start && scanner.Name() == "response" &&
        !scanner.SelfClosing() && scanner.ReadChildren([&] {
            return scanner.Name() == "accounts" ? ReadPlainAccounts(text, scanner, out) : scanner.SkipContent();
        }) &&
        scanner.Next() == SimpleXmlScanner::Token::Done;
    m_plainForm = false;

    if (read) {
        for (const wxString& report : m_reports)
            ReportError(false, report);
    } else {
        out.accounts.resize(accountsBefore);
        out.attributes = attributesBefore;
        m_pending.clear();
    }
    m_reports.clear();
    return read;
}

bool XmlVaultReader::ReadPlainAccounts(const std::string& text, SimpleXmlScanner& scanner, VaultData& out)
{
    const size_t start = scanner.Offset();
    if (!StoreVaultAttributes(scanner.Attributes(), out))
        return false;
    if (scanner.SelfClosing())
        return true;
    StartSecondHalf(text, start);
    const bool read = ReadAccountChildren(scanner, out, start);
    m_secondHalf.reset();
    return read;
}

// The children of "accounts" from the scanner's place on, and its end tag.
bool XmlVaultReader::ReadAccountChildren(SimpleXmlScanner& scanner, VaultData& out, size_t start)
{
    for (;;) {
        if (m_secondHalf && scanner.NextTagOffset() == m_secondHalf->from && TakeSecondHalf(scanner, out))
            return true;
        const SimpleXmlScanner::Token token = scanner.Next();
        if (token == SimpleXmlScanner::Token::End)
            return true;
        // Anything but an account is reported by the full parser's reading.
        if (token != SimpleXmlScanner::Token::Start || scanner.Name() != "account")
            return false;
        if (out.accounts.size() == out.accounts.capacity())
            out.accounts.reserve(ExpectedCount(out.accounts.size(), scanner.Offset() - start, scanner.Size() - start));
        out.accounts.emplace_back();
        if (!ReadPlainAccount(scanner, out.accounts.back()))
            return false;
    }
}

void XmlVaultReader::StartSecondHalf(const std::string& text, size_t accountsStart)
{
    if (text.size() - accountsStart < SPLIT_MINIMUM_BYTES)
        return;
    const size_t from = AccountTagFrom(text, accountsStart + (text.size() - accountsStart) / 2);
    if (from == std::string::npos)
        return;
    try {
        auto half = std::make_unique<SecondHalf>(from);
        SecondHalf* running = half.get();
        running->thread = std::thread([running, &text] { running->Read(text); });
        m_secondHalf = std::move(half);
    } catch (const std::exception&) {
        // No second thread to be had: the accounts are read in one piece.
    }
}

// On the second thread, by the second half's own reader: the accounts from
// from on, as children of "response" and "accounts", up to and with the end
// tag of "accounts", which end is set past.
bool XmlVaultReader::ReadAccountsFrom(
    const std::string& text, size_t from, VaultData& out, LargePageArena& scratch, size_t& end)
{
    NameInterner names(out.arena);
    m_names = &names;
    m_tables = &out.tables;
    m_arena = &out.arena;
    m_pending = decltype(m_pending)(ArenaAllocator<AttributeMap::Entry*>(&scratch));
    m_plainForm = true;
    SimpleXmlScanner scanner(text.data(), text.size(), from, {"response", "accounts"});
    const bool read = ReadAccountChildren(scanner, out, from);
    end = scanner.Offset();
    m_plainForm = false;
    SecureWipe(m_converted);
    m_names = nullptr;
    m_tables = nullptr;
    m_arena = nullptr;
    return read;
}

// Joins the second half to this vault, after the accounts read so far, and
// goes on past the end of "accounts"; false, with nothing joined, when the
// second half could not be read in the plain form.
bool XmlVaultReader::TakeSecondHalf(SimpleXmlScanner& scanner, VaultData& out)
{
    const std::unique_ptr<SecondHalf> half = std::move(m_secondHalf);
    half->thread.join();
    if (!half->read)
        return false;
    VaultData& tail = half->vault;
    out.tables.Absorb(std::move(tail.tables));
    out.arena.Absorb(std::move(tail.arena));
    for (Account& account : tail.accounts)
        MoveTables(account, out.tables);
    out.accounts.insert(out.accounts.end(), std::make_move_iterator(tail.accounts.begin()),
        std::make_move_iterator(tail.accounts.end()));
    const XmlVaultReader& reader = half->reader;
    m_pending.insert(m_pending.end(), reader.m_pending.begin(), reader.m_pending.end());
    m_reports.insert(m_reports.end(), reader.m_reports.begin(), reader.m_reports.end());
    scanner.ResumeAfterEndTag(half->end);
    return true;
}

bool XmlVaultReader::ReadPlainAccount(SimpleXmlScanner& scanner, Account& account)
{
    return StoreAccount(scanner.Attributes(), account) && scanner.ReadChildren([&] {
        // An account's other elements are not read.
        if (scanner.Name() != "login")
            return scanner.SkipContent();
        account.logins.emplace_back();
        return ReadPlainLogin(scanner, account.logins.back());
    });
}

bool XmlVaultReader::ReadPlainLogin(SimpleXmlScanner& scanner, Login& login)
{
    m_fields.clear();
    const bool read = StoreLogin(scanner.Attributes(), login) && scanner.ReadChildren([&] {
        if (scanner.Name() != "field" && scanner.Name() != "otherfield")
            return false;
        m_fields.emplace_back();
        // A field's own elements are not read.
        return StoreField(scanner.Attributes(), m_fields.back()) && scanner.SkipContent();
    });
    // Gathered first, as their number is known only at the end tag: one piece of exactly their size.
    login.fields.assign(std::make_move_iterator(m_fields.begin()), std::make_move_iterator(m_fields.end()));
    return read;
}

bool XmlVaultReader::ParseAndReadTree(std::string& text, VaultData& out, ParseResult& outcome)
{
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer_inplace(&text[0], text.size(), VAULT_XML_PARSE_OPTIONS, pugi::encoding_utf8);
    if (!result) {
        // The nodes read before the error stay in the document and are used.
        XmlErrorPosition(
            text.data(), text.size(), static_cast<size_t>(result.offset), outcome.errorRow, outcome.errorColumn);
        outcome.partial = true;
        ReportError(false,
            wxString::Format(wxS("ParseXml() parse error row=%d column=%d desc=%s"), outcome.errorRow,
                outcome.errorColumn, Utf8(result.description())));
        m_cutElement = CutElement(parsed, result, text.data(), text.size());
    }

    pugi::xml_node root = parsed.document_element();
    if (Skipped(root))
        root = pugi::xml_node();
    if (!root) {
        ReportError(false, wxS("ParseXml() failed to get root element"));
        m_cutElement = pugi::xml_node();
        return false;
    }
    if (!Is(root.name(), "response"))
        ReportError(false, wxS("ParseXml() invalid root=") + Utf8(root.name()));

    for (const pugi::xml_node& child : root.children()) {
        if (child.type() == pugi::node_element && Is(child.name(), "accounts") && !Skipped(child))
            ReadAccounts(child, out);
    }
    m_cutElement = pugi::xml_node();
    return true;
}

void XmlVaultReader::ReadAccounts(const pugi::xml_node& accounts, VaultData& out)
{
    // A second "accounts" element adds to the same attributes, later values winning.
    StoreVaultAttributes(AttributesOf(accounts), out);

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
    StoreAccount(AttributesOf(element), account);
    for (const pugi::xml_node& child : element.children("login")) {
        if (Skipped(child))
            continue;
        account.logins.emplace_back();
        ReadLogin(child, account.logins.back());
    }
}

void XmlVaultReader::ReadLogin(const pugi::xml_node& element, Login& login)
{
    StoreLogin(AttributesOf(element), login);
    login.fields.reserve(ElementChildren(element));
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() != pugi::node_element || Skipped(child))
            continue;
        if (!Is(child.name(), "field") && !Is(child.name(), "otherfield"))
            ReportError(false, wxS("ParseXml() rowname is not 'field' or 'otherfield' rowname=") + Utf8(child.name()));
        login.fields.emplace_back();
        StoreField(AttributesOf(child), login.fields.back());
    }
}

// The parser has already resolved references and line ends.
const std::vector<RawAttribute>& XmlVaultReader::AttributesOf(const pugi::xml_node& element)
{
    m_treeAttributes.clear();
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const char* name = attribute.name();
        const char* value = attribute.value();
        m_treeAttributes.push_back(
            {std::string_view(name, std::strlen(name)), std::string_view(value, std::strlen(value))});
    }
    return m_treeAttributes;
}

bool XmlVaultReader::StoreVaultAttributes(const std::vector<RawAttribute>& attributes, VaultData& out)
{
    for (const RawAttribute& attribute : attributes) {
        std::string_view value;
        if (!PlainValue(attribute, value))
            return false;
        out.attributes.Set(m_names->Intern(attribute.name), value);
    }
    if (!out.attributes.Has("accts_version"))
        Report(wxS("ParseXml() failed to find accts_version"));
    return true;
}

bool XmlVaultReader::StoreAccount(const std::vector<RawAttribute>& raw, Account& account)
{
    m_account.Read(raw, *m_names);
    AttributeMap& attributes = account.attributes;
    // Room for "sn" too: the queued values point at their entries, which
    // must not move. The layout's names come in order, so each is appended
    // or put just before "sn", never in front of an entry already queued.
    attributes.reserve(m_account.Size() + 1, m_tables);
    // Secure notes have no address; "sn" is always present afterwards.
    const RawAttribute* sn = m_account.Find("sn");
    if (!sn)
        attributes.Set("sn", "0");
    if (!Store(m_account, attributes, false))
        return false;
    ReportMissing(m_account, wxS("account"));
    // A value that converts to "1" is stored as "1": no reference or line end makes one.
    if (sn && sn->value == "1" && m_account.Find("url"))
        attributes.Set("url", std::string_view());
    return true;
}

bool XmlVaultReader::StoreLogin(const std::vector<RawAttribute>& raw, Login& login)
{
    m_login.Read(raw, *m_names);
    login.attributes.reserve(m_login.Size(), m_tables);
    if (!Store(m_login, login.attributes, false))
        return false;
    ReportMissing(m_login, wxS("login"));
    return true;
}

bool XmlVaultReader::StoreField(const std::vector<RawAttribute>& raw, FormField& field)
{
    m_field.Read(raw, *m_names);
    // Text and password values are stored encrypted; other types in clear.
    const RawAttribute* type = m_field.Find("type");
    const bool secret = type && (type->value == "text" || type->value == "password");
    field.attributes.reserve(m_field.Size(), m_tables);
    if (!Store(m_field, field.attributes, secret))
        return false;
    ReportMissing(m_field, wxS("field"));
    return true;
}

bool XmlVaultReader::Store(const AttributeLayout& layout, AttributeMap& attributes, bool secretValue)
{
    for (size_t i = 0; i < layout.Size(); ++i) {
        const RawAttribute& raw = layout.Attribute(i);
        AttributeMap::Entry& slot = attributes.Slot(layout.Name(i));
        int kind = layout.Kind(i);
        if (kind == FIELD_VALUE)
            kind = secretValue ? ENCRYPTED : PLAIN;
        std::string_view value;
        switch (kind) {
        case HEX:
            if (!HexValue(raw, value))
                return false;
            break;
        case ENCRYPTED:
            // Stored ciphertext holds no references; one that does is left to the full parser.
            if (raw.escaped)
                return false;
            value = raw.value;
            m_pending.push_back(&slot);
            break;
        default:
            if (!PlainValue(raw, value))
                return false;
        }
        slot.SetValue(value);
    }
    return true;
}

// Kept when it is UTF-8.
bool XmlVaultReader::PlainValue(const RawAttribute& attribute, std::string_view& value)
{
    std::string_view text = attribute.value;
    if (attribute.escaped) {
        SimpleXmlScanner::ConvertValue(text, m_converted);
        text = m_converted;
    }
    if (!IsUtf8(text.data(), text.size()))
        value = std::string_view();
    else
        value = attribute.escaped ? m_arena->Store(text) : text;
    return true;
}

// Decoded over its own stored text when the full parser owns the document;
// for the plain form, which must leave the document as it is, into the
// arena. A value with a bad digit, which is reported, is left to the full
// parser then, so that it is reported once.
bool XmlVaultReader::HexValue(const RawAttribute& attribute, std::string_view& value)
{
    const std::string_view text = attribute.value;
    char* place = const_cast<char*>(text.data());
    if (m_plainForm) {
        if (attribute.escaped || !IsHex(text))
            return false;
        m_converted.resize(text.size());
        place = &m_converted[0];
    }
    const size_t length = DecodeHexAttributeInto(text.data(), text.size(), place);
    if (!IsUtf8(place, length))
        value = std::string_view();
    else
        value = m_plainForm ? m_arena->Store(std::string_view(place, length)) : std::string_view(place, length);
    return true;
}

void XmlVaultReader::ReportMissing(const AttributeLayout& layout, const wxString& what)
{
    for (const wxString& name : layout.Missing())
        Report(wxS("ParseXml() missing ") + what + wxS(" attribute attr=") + name);
}

void XmlVaultReader::Report(const wxString& text)
{
    if (m_plainForm)
        m_reports.push_back(text);
    else
        ReportError(false, text);
}

void XmlVaultReader::DecryptPending(LargePageArena& scratch)
{
    using Indexes = std::vector<uint32_t, ArenaAllocator<uint32_t>>;
    using Texts = std::vector<std::string_view, ArenaAllocator<std::string_view>>;
    const ArenaAllocator<uint32_t> memory(&scratch);
    const size_t count = m_pending.size();
    // With tens of thousands of values the entries and the table below
    // outgrow the processor's caches: what is read at random is fetched a
    // few values ahead of its use.
    const size_t ahead = 16;

    // The stored texts and their hashes, gathered in order; each text is
    // replaced by its plaintext once decrypted.
    Texts texts(count, std::string_view(), Texts::allocator_type(&scratch));
    Indexes hashes(count, 0, memory);
    for (uint32_t i = 0; i < count; ++i) {
        if (i + ahead < count)
            __builtin_prefetch(m_pending[i + ahead]);
        texts[i] = m_pending[i]->Value();
        hashes[i] = static_cast<uint32_t>(std::hash<std::string_view>()(texts[i]));
    }

    // One decryption per distinct stored text: a group name or a username
    // repeats across many sites. The first of each text is found through an
    // open-addressing table of (index, hash) cells; texts are compared only
    // when their hashes match. The hash is kept in the cell, though hashes[]
    // has it, so that a probe reads one place in memory, not two.
    const uint32_t none = UINT32_MAX;
    size_t buckets = 16;
    while (buckets < count * 2)
        buckets *= 2;
    const size_t mask = buckets - 1;
    Indexes table(buckets * 2, none, memory);
    auto index = [&table](size_t bucket) -> uint32_t& { return table[2 * bucket]; };
    auto hash = [&table](size_t bucket) -> uint32_t& { return table[2 * bucket + 1]; };
    Indexes source(count, 0, memory);
    Indexes distinct(memory);
    size_t totalBytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (i + ahead < count)
            __builtin_prefetch(&index(hashes[i + ahead] & mask));
        size_t bucket = hashes[i] & mask;
        while (index(bucket) != none && (hash(bucket) != hashes[i] || texts[index(bucket)] != texts[i]))
            bucket = (bucket + 1) & mask;
        if (index(bucket) != none) {
            source[i] = index(bucket);
            continue;
        }
        index(bucket) = source[i] = i;
        hash(bucket) = hashes[i];
        if (!texts[i].empty()) {
            distinct.push_back(i);
            totalBytes += texts[i].size();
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
        if (parallel && texts[i][0] != '!' && helperBytes < totalBytes / 2) {
            helpers.push_back(i);
            helperBytes += texts[i].size();
        } else {
            mine.push_back(i);
        }
    }
    auto decrypt = [this, &texts](const Indexes& indexes) {
        for (uint32_t i : indexes) {
            char* place = const_cast<char*>(texts[i].data());
            const size_t length = DecryptAttributeInto(texts[i].data(), texts[i].size(), m_keyhex, place);
            texts[i] = IsUtf8(place, length) ? std::string_view(place, length) : std::string_view();
        }
    };
    if (helpers.empty()) {
        decrypt(mine);
    } else {
        // The helper's prepared key is wiped when its thread ends.
        RunSideBySide([&] { decrypt(mine); }, [&] { decrypt(helpers); });
    }

    for (uint32_t i = 0; i < count; ++i) {
        if (i + ahead < count)
            __builtin_prefetch(m_pending[i + ahead]);
        AttributeMap::Entry& slot = *m_pending[i];
        slot.SetValue(texts[source[i]]);
        // A site's group that is empty, or does not decrypt, is listed as "(none)".
        if (slot.Value().empty() && slot.Name() == "group")
            slot.SetValue(m_noGroupText);
    }
    m_pending.clear();
}
