#pragma once

#include <cstddef>
#include <string>

// Overwrites memory with zeros in a way the compiler may not optimise away.
void SecureWipe(void* data, size_t length);
// Wipes the whole allocation of text (spare capacity included) and empties it.
void SecureWipe(std::string& text);
