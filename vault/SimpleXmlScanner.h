#pragma once

#include "vault/AttributeLayout.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads the tags of a document, one at a time, without writing to it and
// without building a tree. It takes only the plain form a vault document
// has: an optional XML declaration, then one root element of elements with
// attributes, whitespace between the tags and nothing else. Anything
// outside that form (text, comments, CDATA, a DOCTYPE, processing
// instructions, mismatched or unclosed tags, numeric character references,
// names that are not ASCII) ends the scan as Unsupported, so the caller can
// hand such a document to a full XML parser instead. What it accepts reads
// exactly as that parser reads it: attribute values are left as stored and
// marked when they still hold references or carriage returns.
class SimpleXmlScanner {
public:
    enum class Token { Start, End, Done, Unsupported };

    SimpleXmlScanner(const char* text, size_t length);
    // A scan that starts at from, inside the elements open there, outermost
    // first (the root among them): it reads what a scan from the start
    // would read from that point on, when it would have those elements open
    // there and stand between two tags.
    SimpleXmlScanner(const char* text, size_t length, size_t from, std::vector<std::string_view> open);

    // The next tag; Done once the root element has ended and only
    // whitespace follows it.
    Token Next();
    // The tag read last: its name, and for a start tag its attributes and
    // whether it closed itself ("<name/>").
    std::string_view Name() const { return m_name; }
    const std::vector<RawAttribute>& Attributes() const { return m_attributes; }
    bool SelfClosing() const { return m_selfClosing; }
    // A value marked escaped as the full parser delivers it: line ends made
    // line feeds and the named references resolved.
    static void ConvertValue(std::string_view stored, std::string& out);
    // How far the scan has come, in bytes of the document.
    size_t Offset() const { return static_cast<size_t>(m_position - m_begin); }
    size_t Size() const { return static_cast<size_t>(m_end - m_begin); }
    // Where the next tag starts, past the whitespace before it.
    size_t NextTagOffset();
    // Goes on at offset, just past the end tag of the innermost open
    // element: its remaining content was read by another scan.
    void ResumeAfterEndTag(size_t offset);
    // Passes over the content of the start tag read last, up to and with its
    // end tag; false when that content is unsupported.
    bool SkipContent();
    // Reads the content of the start tag read last, up to and with its end
    // tag, calling read at the start tag of each child element (read takes
    // the child's own content too). False when read returns false or the
    // content is unsupported.
    template <typename ReadChild> bool ReadChildren(ReadChild read)
    {
        if (m_selfClosing)
            return true;
        for (;;) {
            const Token token = Next();
            if (token == Token::End)
                return true;
            if (token != Token::Start || !read())
                return false;
        }
    }

private:
    Token StartTag();
    Token EndTag();
    bool ReadAttribute();
    bool ReadValue(RawAttribute& attribute);
    void SkipSpace();
    std::string_view ReadName();
    bool SkipDeclaration();

    const char* m_begin;
    const char* m_position;
    const char* m_end;
    bool m_rootSeen = false;
    std::vector<std::string_view> m_open;
    std::string_view m_name;
    std::vector<RawAttribute> m_attributes;
    bool m_selfClosing = false;
};
