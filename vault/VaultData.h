#pragma once

#include <wx/string.h>

#include <map>
#include <vector>

// Attribute name to value. Reading an absent name yields the empty text.
class AttributeMap : public std::map<wxString, wxString> {
public:
    const wxString& Get(const wxString& name) const;
    bool Has(const wxString& name) const { return find(name) != end(); }
};

struct FormField {
    AttributeMap attributes;
};

struct Login {
    AttributeMap attributes;
    std::vector<FormField> fields;
};

struct Account {
    AttributeMap attributes;
    std::vector<Login> logins;
};

// The decrypted vault in memory.
struct VaultData {
    AttributeMap attributes;
    std::vector<Account> accounts;
};
