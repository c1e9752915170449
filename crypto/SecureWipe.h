#pragma once

#include <cstddef>
#include <string>

// Overwrites memory with zeros in a way the compiler may not optimise away.
void SecureWipe(void* data, size_t length);
void SecureWipe(std::string& text);
