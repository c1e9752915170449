#pragma once

#include <cstddef>

// Row and column, both counted from 1, of a byte offset into a UTF-8
// document, for telling where an XML parser stopped. "\r\n", "\n" and a lone
// "\r" each end a line; a column counts characters, not bytes. An offset past
// the end is taken as the end.
void XmlErrorPosition(const char* text, size_t length, size_t offset, int& row, int& column);
