#pragma once

#include "platform/LargePageArena.h"

// While an object of this class lives, the XML parser's memory on the
// creating thread comes from one arena in large pages, released with the
// object: the tree of a large vault is tens of thousands of small pieces
// that are built once, read once and dropped together. Elsewhere, and on
// other threads, the parser allocates as usual. Create it before the
// document and let it go after the document.
class XmlParseMemory {
public:
    XmlParseMemory();
    ~XmlParseMemory();
    XmlParseMemory(const XmlParseMemory&) = delete;
    XmlParseMemory& operator=(const XmlParseMemory&) = delete;

    // The arena itself, for other scratch memory of the same parse.
    LargePageArena& Arena() { return m_arena; }

private:
    LargePageArena m_arena;
    LargePageArena* m_outer;
};
