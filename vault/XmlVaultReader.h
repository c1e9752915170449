#pragma once

#include "platform/ArenaAllocator.h"
#include "vault/AttributeLayout.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <wx/string.h>

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads the XML form of the vault (root "response", accounts under
// "accounts") into a VaultData, decrypting the sensitive attributes with one
// key. Every irregularity is reported and reading goes on with what could be
// read; only a document without any element fails.
//
// The document is parsed in place and becomes part of the vault's arena:
// every value is written back over its own stored text (a decoded or
// decrypted value is never longer than its stored form), so the model
// points into the document and holds no copy of any value. Encrypted values
// are collected first and decrypted afterwards, identical ones once, on two
// threads when there are many.
class XmlVaultReader {
public:
    explicit XmlVaultReader(const std::string& keyhex);
    ~XmlVaultReader();
    XmlVaultReader(const XmlVaultReader&) = delete;
    XmlVaultReader& operator=(const XmlVaultReader&) = delete;

    ParseResult Read(std::string document, VaultData& out);

private:
    // A value still to decrypt: its stored text and where its plaintext goes.
    struct Pending {
        AttributeMap::Entry* slot;
        const char* text;
        size_t length;
        bool group;
    };

    void ReadAccounts(const pugi::xml_node& accounts, VaultData& out);
    void ReadAccount(const pugi::xml_node& element, Account& account);
    void ReadLogin(const pugi::xml_node& element, Login& login);
    void ReadField(const pugi::xml_node& element, FormField& field);
    // Fills a map from the layout's element, converting each value by its
    // kind; encrypted values are queued.
    void Store(const AttributeLayout& layout, AttributeMap& attributes, bool secretValue);
    void ReportMissing(const AttributeLayout& layout, const wxString& what) const;
    void DecryptPending(LargePageArena& scratch);
    bool Skipped(const pugi::xml_node& node) const { return node == m_cutElement; }

    std::string m_keyhex;
    std::string m_noGroup;
    std::string_view m_noGroupText;
    NameInterner* m_names = nullptr;
    LargePageArena* m_tables = nullptr;
    AttributeLayout m_account;
    AttributeLayout m_login;
    AttributeLayout m_field;
    // In the parse's scratch memory while a document is read.
    std::vector<Pending, ArenaAllocator<Pending>> m_pending;
    // An element the document broke off inside of, before its start tag
    // ended: it is no element of the vault.
    pugi::xml_node m_cutElement;
};

// The parse options: entities resolved, line ends normalised, comments and
// CDATA kept as nodes so they can be reported; no declaration, doctype,
// processing-instruction or whitespace-only text nodes.
extern const unsigned int VAULT_XML_PARSE_OPTIONS;
