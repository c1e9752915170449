#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small vault documents and data-file contents for the flow tests, built
// with the vault's own cipher operations.
class VaultFixture {
public:
    struct Site {
        std::string name, group, url, extra, user, password;
        std::string fav = "0";
        std::string sn = "0";
        bool hasLogin = true;
    };

    // Vault XML (with its declaration); name, group, extra, u and p encrypted
    // under keyhex, url in hexadecimal.
    static std::string Xml(const std::string& keyhex, const std::vector<Site>& sites);

    // A one-site vault ("Bank" in "Money", user "owner", password "s3cret").
    static Site BankSite();
    static std::string SampleXml(const std::string& keyhex) { return Xml(keyhex, {BankSite()}); }

    // The binary account form: "TSAV", the version item, the "ENCU" chunk with
    // the email encrypted under keyhex, then one "ACCT" chunk per site.
    static std::string Binary(const std::string& keyhex, const std::string& email, const std::vector<Site>& sites);

    // A length-prefixed item and a tagged chunk of the binary form.
    static std::string Item(const std::string& bytes);
    static std::string Chunk(const char* tag, const std::string& body);
    static std::string BigEndian(uint32_t value);
};
