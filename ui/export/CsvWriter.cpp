#include "ui/export/CsvWriter.h"

#include "platform/LargePages.h"
#include "vault/VaultData.h"

const char* const CsvWriter::Header = "url,username,password,extra,name,grouping,fav";

namespace {

bool NeedsQuotes(std::string_view utf8)
{
    for (char c : utf8) {
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    }
    return false;
}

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
    if (!NeedsQuotes(utf8)) {
        csv += utf8;
        return;
    }
    // Quoted, with each quote doubled; the text between quotes goes in whole.
    csv += '"';
    size_t run = 0;
    for (size_t quote = utf8.find('"'); quote != std::string_view::npos; quote = utf8.find('"', quote + 1)) {
        csv.append(utf8.data() + run, quote + 1 - run);
        csv += '"';
        run = quote + 1;
    }
    csv.append(utf8.data() + run, utf8.size() - run);
    csv += '"';
}
