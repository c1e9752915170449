#pragma once

#include "vault/AttributeLayout.h"
#include "vault/VaultData.h"

#include <wx/string.h>

#include <pugixml.hpp>

#include <cstddef>
#include <string>

// Reads the XML form of the vault (root "response", accounts under
// "accounts") into a VaultData, decrypting the sensitive attributes with one
// key. Every irregularity is reported and reading goes on with what could be
// read; only a document without any element fails.
class XmlVaultReader {
public:
    explicit XmlVaultReader(const std::string& keyhex);
    ~XmlVaultReader();
    XmlVaultReader(const XmlVaultReader&) = delete;
    XmlVaultReader& operator=(const XmlVaultReader&) = delete;

    bool Read(const char* text, size_t length, VaultData& out);

private:
    void ReadAccounts(const pugi::xml_node& accounts, VaultData& out);
    void ReadAccount(const pugi::xml_node& element, Account& account);
    void ReadLogin(const pugi::xml_node& element, Login& login);
    void ReadField(const pugi::xml_node& element, FormField& field);
    // Fills a map from the layout's element, converting each value by its kind.
    void Store(const AttributeLayout& layout, AttributeMap& attributes, bool secretValue) const;
    wxString Value(int kind, const char* raw, bool secretValue) const;
    wxString Group(const char* raw) const;
    void ReportMissing(const AttributeLayout& layout, const wxString& what) const;
    wxString DecryptValue(const char* value) const;

    std::string m_keyhex;
    wxString m_noGroup;
    AttributeLayout m_account;
    AttributeLayout m_login;
    AttributeLayout m_field;
};

// The parse options: entities resolved, line ends normalised, comments and
// CDATA kept as nodes so they can be reported; no declaration, doctype,
// processing-instruction or whitespace-only text nodes.
extern const unsigned int VAULT_XML_PARSE_OPTIONS;
