#include "ui/export/CsvWriter.h"

#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "vault/VaultData.h"

const char* const CsvWriter::Header = "url,username,password,extra,name,grouping,fav";

namespace {

void AppendValue(std::string& csv, const wxString& value)
{
    std::string utf8 = ToUtf8(value);
    CsvWriter::AppendQuoted(csv, utf8);
    SecureWipe(utf8);
}

}  // namespace

std::string CsvWriter::Write(const VaultData& vault)
{
    static const Login noLogin;
    std::string csv = Header;
    for (const Account& account : vault.accounts) {
        // Binary data can leave an account without a login: its username and
        // password columns stay empty.
        const Login& login = account.logins.empty() ? noLogin : account.logins.front();
        csv += '\n';
        AppendValue(csv, account.attributes.Get(wxS("url")));
        csv += ',';
        AppendValue(csv, login.attributes.Get(wxS("u")));
        csv += ',';
        AppendValue(csv, login.attributes.Get(wxS("p")));
        csv += ',';
        AppendValue(csv, account.attributes.Get(wxS("extra")));
        csv += ',';
        AppendValue(csv, account.attributes.Get(wxS("name")));
        csv += ',';
        AppendValue(csv, account.attributes.Get(wxS("group")));
        csv += ',';
        AppendValue(csv, account.attributes.Get(wxS("fav")));
    }
    return csv;
}

void CsvWriter::AppendQuoted(std::string& csv, const std::string& utf8)
{
    // These bytes never occur inside a multi-byte UTF-8 sequence, so the
    // test on bytes is a test on characters.
    if (utf8.find_first_of(",\r\n\"") == std::string::npos) {
        csv += utf8;
        return;
    }
    csv += '"';
    for (char c : utf8) {
        if (c == '"')
            csv += '"';
        csv += c;
    }
    csv += '"';
}
