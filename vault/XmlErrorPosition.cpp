/*
 * Walks the bytes before the offset, which is first clamped to the length, from row 1 and column
 * 1, moving to the next row at each line end and counting a column for each byte that starts a
 * character.
 */
#include "vault/XmlErrorPosition.h"

namespace {

bool IsUtf8Continuation(unsigned char c)
{
    // Bytes of the form 10xxxxxx continue a character, so the two bytes C3 A9 of "é" move the
    // column once.
    return (c & 0xC0) == 0x80;
}

}  // namespace

void XmlErrorPosition(const char* text, size_t length, size_t offset, int& row, int& column)
{
    if (offset > length)
        offset = length;
    row = 1;
    column = 1;
    for (size_t i = 0; i < offset; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < length && text[i + 1] == '\n')
            continue;  // the "\n" that follows ends the line
        if (c == '\n' || c == '\r') {
            ++row;
            column = 1;
        } else if (!IsUtf8Continuation(c)) {
            ++column;
        }
    }
}
