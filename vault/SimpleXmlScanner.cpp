/*
 * Scans a byte range as a stream of start and end tags, keeping a cursor, a stack of open element
 * names and the fields of the tag read last. Next skips whitespace and an XML declaration, then
 * hands off to StartTag or EndTag, which take names and quoted values as views into the text
 * without copying. Anything outside the accepted form returns Unsupported. Name, Attributes and
 * SelfClosing describe only the tag read last and are replaced by the next call to Next.
 */
#include "vault/SimpleXmlScanner.h"

#include <array>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

enum CharClass : unsigned char {
    SPACE = 1,
    NAME_START = 2,
    NAME = 4,
    // Ends the plain run of an attribute value: either quote, the start of a
    // reference, a carriage return, or what an attribute value must not hold.
    VALUE_STOP = 8,
};

// Built at compile time. Bytes not listed, including all of 0x80 and up, get no class, so a
// non-ASCII byte can neither start nor continue a name.
constexpr std::array<unsigned char, 256> MakeClasses()
{
    std::array<unsigned char, 256> classes{};
    for (const char c : {' ', '\t', '\n', '\r'})
        classes[static_cast<unsigned char>(c)] |= SPACE;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] |= NAME_START | NAME;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] |= NAME_START | NAME;
    for (const char c : {'_', ':'})
        classes[static_cast<unsigned char>(c)] |= NAME_START | NAME;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] |= NAME;
    for (const char c : {'-', '.'})
        classes[static_cast<unsigned char>(c)] |= NAME;
    for (const char c : {'"', '\'', '&', '\r', '<', '\0'})
        classes[static_cast<unsigned char>(c)] |= VALUE_STOP;
    return classes;
}

constexpr std::array<unsigned char, 256> CLASSES = MakeClasses();

bool Is(char c, CharClass charClass)
{
    return (CLASSES[static_cast<unsigned char>(c)] & charClass) != 0;
}

bool StartsWith(const char* position, const char* end, std::string_view prefix)
{
    // Checks the length first so memcmp never reads past end; a prefix longer than what is left is
    // simply no match.
    return static_cast<size_t>(end - position) >= prefix.size() &&
        std::memcmp(position, prefix.data(), prefix.size()) == 0;
}

struct NamedReference {
    std::string_view text;
    char character;
};

// The references a value may hold here: the full parser resolves exactly
// these by name.
const NamedReference NAMED_REFERENCES[] = {
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&amp;", '&'},
    {"&quot;", '"'},
    {"&apos;", '\''},
};

// The named reference at position, or null.
const NamedReference* NamedReferenceAt(const char* position, const char* end)
{
    // Every reference text runs from '&' to ';' and none is a prefix of another, so at most one
    // can match at a position.
    for (const NamedReference& reference : NAMED_REFERENCES) {
        if (StartsWith(position, end, reference.text))
            return &reference;
    }
    return nullptr;
}

// The first byte from position on that ends a value's plain run: its
// quote, '&', '\r', '<' or a zero byte. Values make up most of a document,
// so they are searched 16 bytes at a time where the processor allows.
const char* FindValueStop(const char* position, const char* end, char quote)
{
#ifdef __SSE2__
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i ampersands = _mm_set1_epi8('&');
    const __m128i returns = _mm_set1_epi8('\r');
    const __m128i tags = _mm_set1_epi8('<');
    const __m128i zeros = _mm_setzero_si128();
    // Only full 16-byte blocks are loaded, so no read goes past end; the remaining bytes fall to
    // the byte loop below.
    while (end - position >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(position));
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, ampersands)),
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, returns), _mm_cmpeq_epi8(bytes, tags)),
                    _mm_cmpeq_epi8(bytes, zeros)));
        // One bit per byte, set where any of the five comparisons matched, so the lowest set bit
        // is the first stop: a match only at byte 3 gives mask 0x8 and ctz 3.
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0)
            return position + __builtin_ctz(static_cast<unsigned>(mask));
        position += 16;
    }
#endif
    // VALUE_STOP holds both kinds of quote, so here the other quote also ends the run; ReadValue
    // steps over it and searches again.
    while (position != end && !Is(*position, VALUE_STOP))
        ++position;
    return position;
}

}  // namespace

SimpleXmlScanner::SimpleXmlScanner(const char* text, size_t length)
    : m_begin(text), m_position(text), m_end(text + length)
{
}

// m_rootSeen starts true, so Next reports Done once the given open elements have all closed, and a
// further start tag counts as a second root.
SimpleXmlScanner::SimpleXmlScanner(const char* text, size_t length, size_t from, std::vector<std::string_view> open)
    : m_begin(text), m_position(text + from), m_end(text + length), m_rootSeen(true), m_open(std::move(open))
{
}

size_t SimpleXmlScanner::NextTagOffset()
{
    SkipSpace();
    return Offset();
}

void SimpleXmlScanner::ResumeAfterEndTag(size_t offset)
{
    m_position = m_begin + offset;
    // The content up to offset was not read by this scan, so the pop that EndTag would have done
    // for the innermost element happens here.
    m_open.pop_back();
}

SimpleXmlScanner::Token SimpleXmlScanner::Next()
{
    for (;;) {
        SkipSpace();
        // An empty or whitespace-only document, or one with tags still open, is Unsupported rather
        // than Done.
        if (m_position == m_end)
            return m_rootSeen && m_open.empty() ? Token::Done : Token::Unsupported;
        if (*m_position != '<')
            return Token::Unsupported;
        if (m_position + 1 == m_end)
            return Token::Unsupported;
        const char next = m_position[1];
        if (next == '/')
            return EndTag();
        if (Is(next, NAME_START))
            return StartTag();
        // Comments, CDATA and a DOCTYPE start with "<!" and end up here as Unsupported; after a
        // skipped declaration the loop goes round for the root tag.
        if (next != '?' || !SkipDeclaration())
            return Token::Unsupported;
    }
}

bool SimpleXmlScanner::SkipContent()
{
    if (m_selfClosing)
        return true;
    // Counts nesting from the start tag just read. For <a><b/><c></c></a> after <a>: <b/> leaves
    // depth 1, <c> makes 2, </c> 1, </a> 0, and the scan stands past </a>.
    size_t depth = 1;
    while (depth > 0) {
        switch (Next()) {
        case Token::Start:
            depth += m_selfClosing ? 0 : 1;
            break;
        case Token::End:
            --depth;
            break;
        default:
            return false;
        }
    }
    return true;
}

SimpleXmlScanner::Token SimpleXmlScanner::StartTag()
{
    // A second root element is left to the full parser.
    if (m_rootSeen && m_open.empty())
        return Token::Unsupported;
    // Steps past '<' only; Next already saw that the next byte starts a name, so the name read is
    // never empty.
    ++m_position;
    m_name = ReadName();
    m_attributes.clear();
    m_selfClosing = false;
    for (;;) {
        if (m_position == m_end)
            return Token::Unsupported;
        const char c = *m_position;
        if (c == '>') {
            ++m_position;
            break;
        }
        if (c == '/') {
            if (m_position + 1 == m_end || m_position[1] != '>')
                return Token::Unsupported;
            m_position += 2;
            m_selfClosing = true;
            break;
        }
        // Attributes are set apart from the name and from each other by space.
        if (!Is(c, SPACE))
            return Token::Unsupported;
        SkipSpace();
        // Space followed by '>' or '/' reads no attribute, and the next round ends the tag; any
        // other byte there fails the space check.
        if (m_position != m_end && Is(*m_position, NAME_START) && !ReadAttribute())
            return Token::Unsupported;
    }
    m_rootSeen = true;
    if (!m_selfClosing)
        m_open.push_back(m_name);
    return Token::Start;
}

SimpleXmlScanner::Token SimpleXmlScanner::EndTag()
{
    m_position += 2;
    m_name = ReadName();
    if (m_open.empty() || m_open.back() != m_name)
        return Token::Unsupported;
    // An empty name after "</" never matches, since start tag names are never empty. The pop comes
    // before '>' is checked; a missing '>' still ends the scan.
    m_open.pop_back();
    SkipSpace();
    if (m_position == m_end || *m_position != '>')
        return Token::Unsupported;
    ++m_position;
    return Token::End;
}

bool SimpleXmlScanner::ReadAttribute()
{
    RawAttribute attribute;
    attribute.name = ReadName();
    SkipSpace();
    if (m_position == m_end || *m_position != '=')
        return false;
    ++m_position;
    SkipSpace();
    if (!ReadValue(attribute))
        return false;
    m_attributes.push_back(attribute);
    // What follows a value is space or the end of the tag.
    return m_position != m_end && (Is(*m_position, SPACE) || *m_position == '>' || *m_position == '/');
}

bool SimpleXmlScanner::ReadValue(RawAttribute& attribute)
{
    if (m_position == m_end || (*m_position != '"' && *m_position != '\''))
        return false;
    const char quote = *m_position++;
    const char* const start = m_position;
    for (;;) {
        m_position = FindValueStop(m_position, m_end, quote);
        if (m_position == m_end)
            return false;
        const char c = *m_position;
        if (c == quote)
            break;
        // A '<' or zero byte is never allowed in a value, and '&' only as one of the five named
        // references, so numeric references end up here too.
        if (c == '<' || c == '\0' || (c == '&' && !NamedReferenceAt(m_position, m_end)))
            return false;
        // Marks the value for ConvertValue. The reference's remaining bytes are passed by the next
        // search, which stops again only at a later stop byte.
        if (c == '&' || c == '\r')
            attribute.escaped = true;
        ++m_position;
    }
    attribute.value = std::string_view(start, static_cast<size_t>(m_position - start));
    ++m_position;
    return true;
}

void SimpleXmlScanner::SkipSpace()
{
    while (m_position != m_end && Is(*m_position, SPACE))
        ++m_position;
}

std::string_view SimpleXmlScanner::ReadName()
{
    const char* const start = m_position;
    if (m_position != m_end && Is(*m_position, NAME_START)) {
        ++m_position;
        while (m_position != m_end && Is(*m_position, NAME))
            ++m_position;
    }
    return std::string_view(start, static_cast<size_t>(m_position - start));
}

// The declaration, before the root element only: "<?xml" and space, up to "?>".
bool SimpleXmlScanner::SkipDeclaration()
{
    // Refused once the root element has been read, and unless "<?xml" is followed by whitespace,
    // so "<?xml-stylesheet" and other processing instructions fail.
    if (m_rootSeen || !StartsWith(m_position, m_end, "<?xml") || m_position + 5 == m_end || !Is(m_position[5], SPACE))
        return false;
    const size_t left = static_cast<size_t>(m_end - m_position);
    const char* const close = static_cast<const char*>(memmem(m_position, left, "?>", 2));
    if (!close)
        return false;
    m_position = close + 2;
    return true;
}

void SimpleXmlScanner::ConvertValue(std::string_view stored, std::string& out)
{
    out.clear();
    const char* const end = stored.data() + stored.size();
    for (const char* position = stored.data(); position != end; ++position) {
        const NamedReference* reference = *position == '&' ? NamedReferenceAt(position, end) : nullptr;
        if (reference) {
            out += reference->character;
            // Skips the rest of the reference and the loop's increment passes the ';': at the '&'
            // of "&amp;" (5 bytes) position moves 4, then 1.
            position += reference->text.size() - 1;
        } else if (*position == '\r') {
            // A "\r\n" pair and a lone '\r' each become one line feed.
            out += '\n';
            if (position + 1 != end && position[1] == '\n')
                ++position;
        } else {
            out += *position;
        }
    }
}
