#include "ui/export/CsvWriter.h"

#include "crypto/SecureWipe.h"
#include "platform/LargePages.h"
#include "vault/VaultData.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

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

// What AppendQuoted adds for the value.
size_t QuotedSize(std::string_view utf8)
{
    if (!NeedsQuotes(utf8))
        return utf8.size();
    return utf8.size() + 2 + static_cast<size_t>(std::count(utf8.begin(), utf8.end(), '"'));
}

// The values of one line, in column order.
using Line = std::array<std::string_view, 7>;

Line LineOf(const Account& account)
{
    static const Login noLogin;
    // Binary data can leave an account without a login: its username and
    // password columns stay empty.
    const Login& login = account.logins.empty() ? noLogin : account.logins.front();
    const AttributeMap& site = account.attributes;
    return {site.Get("url"),  login.attributes.Get("u"), login.attributes.Get("p"), site.Get("extra"),
            site.Get("name"), site.Get("group"),         site.Get("fav")};
}

// The line break before the line and the line itself.
size_t LineSize(const Line& line)
{
    size_t size = line.size();  // the line break and the commas
    for (std::string_view value : line)
        size += QuotedSize(value);
    return size;
}

void AppendLine(std::string& csv, const Line& line)
{
    csv += '\n';
    for (size_t column = 0; column < line.size(); ++column) {
        if (column > 0)
            csv += ',';
        CsvWriter::AppendQuoted(csv, line[column]);
    }
}

// Room of a piece: large enough that writing it costs little, small enough
// to stay in memory already touched.
const size_t PIECE_BYTES = 64 * 1024;

}  // namespace

std::string CsvWriter::Write(const VaultData& vault)
{
    // The values are looked up once and the exact size reserved up front:
    // growing a buffer of passwords would leave copies behind.
    std::vector<Line> lines;
    lines.reserve(vault.accounts.size());
    size_t size = std::strlen(Header);
    for (const Account& account : vault.accounts) {
        lines.push_back(LineOf(account));
        size += LineSize(lines.back());
    }
    std::string csv;
    ReserveLarge(csv, size);
    csv = Header;
    for (const Line& line : lines)
        AppendLine(csv, line);
    return csv;
}

bool CsvWriter::WriteInPieces(const VaultData& vault, const std::function<bool(const std::string&)>& sink)
{
    std::string piece;
    piece.reserve(PIECE_BYTES);
    piece = Header;
    bool written = true;
    for (const Account& account : vault.accounts) {
        const Line line = LineOf(account);
        const size_t size = LineSize(line);
        // A line goes whole into a piece with room for it, so the piece
        // never grows while it holds secrets.
        if (piece.size() + size > piece.capacity()) {
            written = sink(piece);
            SecureWipe(piece);
            if (!written)
                return false;
            piece.reserve(std::max(size, PIECE_BYTES));
        }
        AppendLine(piece, line);
    }
    written = sink(piece);
    SecureWipe(piece);
    return written;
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
