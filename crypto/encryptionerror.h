/*
 * An exception that only carries a message string; what() returns it for as long as the object
 * lives.
 */
#pragma once

#include <exception>
#include <string>

// The cipher's only exception type.
class encryptionerror : public std::exception {
public:
    explicit encryptionerror(const std::string& message) : m_message(message) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};
