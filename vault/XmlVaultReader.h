#pragma once

#include "platform/ArenaAllocator.h"
#include "vault/AttributeLayout.h"
#include "vault/SimpleXmlScanner.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <wx/string.h>

#include <pugixml.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads the XML form of the vault (root "response", accounts under
// "accounts") into a VaultData, decrypting the sensitive attributes with one
// key. Every irregularity is reported and reading goes on with what could be
// read; only a document without any element fails.
//
// The document becomes part of the vault's arena and the model points into
// it. A document in the plain form a vault has is read tag by tag, without
// a tree; any other goes through the full XML parser, in place, which
// reports errors and reads partial documents. Encrypted values are
// collected first and then decrypted over their own stored text (a
// plaintext is never longer than its stored form), identical ones once, on
// two threads when there are many.
class XmlVaultReader {
public:
    explicit XmlVaultReader(const std::string& keyhex);
    ~XmlVaultReader();
    XmlVaultReader(const XmlVaultReader&) = delete;
    XmlVaultReader& operator=(const XmlVaultReader&) = delete;

    ParseResult Read(std::string document, VaultData& out);

private:
    // The plain form, read by SimpleXmlScanner without a tree and without
    // writing to the document; false, with nothing kept, when the document
    // needs the full parser.
    bool ReadPlainForm(const std::string& text, VaultData& out);
    bool ReadPlainAccounts(const std::string& text, SimpleXmlScanner& scanner, VaultData& out);
    bool ReadAccountChildren(SimpleXmlScanner& scanner, VaultData& out, size_t start);
    bool ReadPlainAccount(SimpleXmlScanner& scanner, Account& account);
    bool ReadPlainLogin(SimpleXmlScanner& scanner, Login& login);

    // A large document's accounts are read in two halves at once: the
    // second half on a second thread, by a reader of its own into a vault
    // of its own. Where the first half reaches the second's start, between
    // two accounts as the second half assumed, the second joins this vault;
    // otherwise it is dropped and this reader reads on.
    struct SecondHalf;
    void StartSecondHalf(const std::string& text, size_t accountsStart);
    bool TakeSecondHalf(SimpleXmlScanner& scanner, VaultData& out);
    bool ReadAccountsFrom(const std::string& text, size_t from, VaultData& out, LargePageArena& scratch, size_t& end);

    // The tree the full parser built.
    bool ParseAndReadTree(std::string& text, VaultData& out, ParseResult& outcome);
    void ReadAccounts(const pugi::xml_node& accounts, VaultData& out);
    void ReadAccount(const pugi::xml_node& element, Account& account);
    void ReadLogin(const pugi::xml_node& element, Login& login);
    const std::vector<RawAttribute>& AttributesOf(const pugi::xml_node& element);
    bool Skipped(const pugi::xml_node& node) const { return node == m_cutElement; }

    // Either form: an element's attributes into the model.
    bool StoreVaultAttributes(const std::vector<RawAttribute>& attributes, VaultData& out);
    bool StoreAccount(const std::vector<RawAttribute>& attributes, Account& account);
    bool StoreLogin(const std::vector<RawAttribute>& attributes, Login& login);
    bool StoreField(const std::vector<RawAttribute>& attributes, FormField& field);
    // Fills a map from the layout's element, converting each value by its
    // kind; encrypted values are queued. False when a value needs the full
    // parser.
    bool Store(const AttributeLayout& layout, AttributeMap& attributes, bool secretValue);
    bool PlainValue(const RawAttribute& attribute, std::string_view& value);
    bool HexValue(const RawAttribute& attribute, std::string_view& value);
    void ReportMissing(const AttributeLayout& layout, const wxString& what);
    void Report(const wxString& text);
    void DecryptPending(LargePageArena& scratch);

    std::string m_keyhex;
    std::string m_noGroup;
    std::string_view m_noGroupText;
    NameInterner* m_names = nullptr;
    LargePageArena* m_tables = nullptr;
    TextArena* m_arena = nullptr;
    AttributeLayout m_account;
    AttributeLayout m_login;
    AttributeLayout m_field;
    // The entries whose values are still to decrypt: each holds its stored
    // text until then. In the parse's scratch memory while a document is read.
    std::vector<AttributeMap::Entry*, ArenaAllocator<AttributeMap::Entry*>> m_pending;
    // The plain form is read without writing to the document, so that the
    // full parser can still take it over: values that need converting are
    // converted into the arena, and reports wait until the reading succeeds.
    bool m_plainForm = false;
    std::vector<wxString> m_reports;
    std::string m_converted;
    std::vector<RawAttribute> m_treeAttributes;
    // A login's fields while its element is read.
    std::vector<FormField> m_fields;
    // An element the document broke off inside of, before its start tag
    // ended: it is no element of the vault.
    pugi::xml_node m_cutElement;
    std::unique_ptr<SecondHalf> m_secondHalf;
};

// The parse options: entities resolved, line ends normalised, comments and
// CDATA kept as nodes so they can be reported; no declaration, doctype,
// processing-instruction or whitespace-only text nodes.
extern const unsigned int VAULT_XML_PARSE_OPTIONS;
