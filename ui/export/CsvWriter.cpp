#include "ui/export/CsvWriter.h"

#include "platform/LargePages.h"
#include "vault/VaultData.h"

const char* const CsvWriter::Header = "url,username,password,extra,name,grouping,fav";

namespace {

void AppendValue(std::string& csv, std::string_view value)
{
    CsvWriter::AppendQuoted(csv, value);
}

// The model's bytes plus separators and the quotes a few values need.
size_t EstimatedSize(const VaultData& vault)
{
    size_t size = 64;
    for (const Account& account : vault.accounts) {
        size += 16;
        for (const auto& attribute : account.attributes)
            size += attribute.second.size();
        if (!account.logins.empty()) {
            size += account.logins.front().attributes.Get("u").size();
            size += account.logins.front().attributes.Get("p").size();
        }
    }
    return size + size / 16;
}

}  // namespace

std::string CsvWriter::Write(const VaultData& vault)
{
    static const Login noLogin;
    std::string csv;
    // Reserved up front: growing a buffer of passwords would leave copies behind.
    ReserveLarge(csv, EstimatedSize(vault));
    csv = Header;
    for (const Account& account : vault.accounts) {
        // Binary data can leave an account without a login: its username and
        // password columns stay empty.
        const Login& login = account.logins.empty() ? noLogin : account.logins.front();
        csv += '\n';
        AppendValue(csv, account.attributes.Get("url"));
        csv += ',';
        AppendValue(csv, login.attributes.Get("u"));
        csv += ',';
        AppendValue(csv, login.attributes.Get("p"));
        csv += ',';
        AppendValue(csv, account.attributes.Get("extra"));
        csv += ',';
        AppendValue(csv, account.attributes.Get("name"));
        csv += ',';
        AppendValue(csv, account.attributes.Get("group"));
        csv += ',';
        AppendValue(csv, account.attributes.Get("fav"));
    }
    return csv;
}

void CsvWriter::AppendQuoted(std::string& csv, std::string_view utf8)
{
    // These bytes never occur inside a multi-byte UTF-8 sequence, so the
    // test on bytes is a test on characters.
    if (utf8.find_first_of(",\r\n\"") == std::string_view::npos) {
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
