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

constexpr std::array<bool, 256> MakeQuoteBytes()
{
    std::array<bool, 256> bytes{};
    for (const char c : {',', '"', '\n', '\r'})
        bytes[static_cast<unsigned char>(c)] = true;
    return bytes;
}
constexpr std::array<bool, 256> QUOTE_BYTES = MakeQuoteBytes();

bool Contains(std::string_view utf8, char c)
{
    return std::memchr(utf8.data(), c, utf8.size()) != nullptr;
}

// These bytes never occur inside a multi-byte UTF-8 sequence, so the test on
// bytes is a test on characters. Short values are looked at byte by byte;
// in long ones (notes, mostly) each byte is searched for on its own, which
// the C library does many bytes at a time.
bool NeedsQuotes(std::string_view utf8)
{
    if (utf8.size() >= 32)
        return Contains(utf8, '\n') || Contains(utf8, ',') || Contains(utf8, '"') || Contains(utf8, '\r');
    for (char c : utf8) {
        if (QUOTE_BYTES[static_cast<unsigned char>(c)])
            return true;
    }
    return false;
}

size_t CountQuotes(std::string_view utf8)
{
    size_t count = 0;
    for (size_t at = utf8.find('"'); at != std::string_view::npos; at = utf8.find('"', at + 1))
        ++count;
    return count;
}

// The values of one line, in column order, and which of them are quoted.
struct Line {
    std::array<std::string_view, 7> values;
    std::array<bool, 7> quoted;
};

Line LineOf(const Account& account)
{
    static const Login noLogin;
    // Binary data can leave an account without a login: its username and
    // password columns stay empty.
    const Login& login = account.logins.empty() ? noLogin : account.logins.front();
    const AttributeMap& site = account.attributes;
    Line line{{site.Get("url"), login.attributes.Get("u"), login.attributes.Get("p"), site.Get("extra"),
                  site.Get("name"), site.Get("group"), site.Get("fav")},
        {}};
    for (size_t column = 0; column < line.values.size(); ++column)
        line.quoted[column] = NeedsQuotes(line.values[column]);
    return line;
}

// The line break before the line and the line itself.
size_t LineSize(const Line& line)
{
    size_t size = line.values.size();  // the line break and the commas
    for (size_t column = 0; column < line.values.size(); ++column) {
        const std::string_view value = line.values[column];
        size += value.size() + (line.quoted[column] ? 2 + CountQuotes(value) : 0);
    }
    return size;
}

// Quoted, with each quote doubled; the text between quotes goes in whole.
void AppendValue(std::string& csv, std::string_view utf8, bool quoted)
{
    if (!quoted) {
        csv += utf8;
        return;
    }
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

void AppendLine(std::string& csv, const Line& line)
{
    csv += '\n';
    for (size_t column = 0; column < line.values.size(); ++column) {
        if (column > 0)
            csv += ',';
        AppendValue(csv, line.values[column], line.quoted[column]);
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
    ReserveLargeToFill(csv, size);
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
    AppendValue(csv, utf8, NeedsQuotes(utf8));
}
