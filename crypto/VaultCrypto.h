#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>

// The vault's key derivation and value encryption. Keys travel as "keyhex":
// 64 lowercase hex digits for a 32-byte AES-256 key.

extern const char* const XML_DECLARATION;  // <?xml version="1.0" encoding="UTF-8"?>

wxString DeriveKeyHex(const wxString& email, const wxString& password);
wxString DerivePasswordHash(const wxString& email, const wxString& password);

// A keyhex that is not exactly 64 hex digits is reported and gives the empty
// result. The expanded key is kept per thread, so repeated calls with one
// key set it up once.

// Plaintext up to its first zero byte; empty on any failure. Never throws.
// Base64 text starting with "!", or cbc set, is the CBC text form.
// room: memory prepared with DecryptionRoom, which the plaintext of a large
// ECB text goes into; otherwise it is let go.
std::string Decrypt(
    const std::string& keyhex, const char* data, size_t n, bool base64, bool cbc, std::string room = std::string());
// Empty text with room for the plaintext of n characters of base64 ECB text,
// made resident: for a caller that prepares it on another thread while it
// reads the text, as making fresh memory ready is much of what decrypting a
// large file costs.
std::string DecryptionRoom(size_t n);
// Decrypt(keyhex, text, base64, CBC false) of a whole data file in ECB,
// done inside text's own buffer, which ends up holding the plaintext
// (nothing else of the text is left). False, with text unchanged, for the
// CBC text form, which the caller decrypts with Decrypt.
bool DecryptWholeInPlace(const std::string& keyhex, std::string& text, bool base64 = true);
// data is the CBC text form "!" base64(IV) "|" base64(ciphertext); key holds
// the raw key bytes. Empty on failure; the first failure in the process
// shows the "Tessarin, FAILED TO DECRYPT" box (a debugger break instead
// when one is attached).
std::string DecryptCbc(const std::string& data, const std::string& key);

// Base64 of AES-256-ECB(key, data + PKCS#7 padding).
std::string Encrypt(const std::string& keyhex, const char* data, size_t n);
std::string Encrypt(const std::string& keyhex, const std::string& data);

std::string EncryptEnvelope(
    const std::string& keyhex, const std::string& data, bool stripDeclaration, const std::string& kind);
std::string DecryptEnvelope(const std::string& keyhex, const std::string& data, bool addDeclaration);

wxString DecryptAttribute(const wxString& value, const wxString& keyhex);
// UTF-8 form used by the parser: avoids a round trip through wide text.
wxString DecryptAttribute(const char* value, size_t length, const std::string& keyhex);
wxString DecodeHexAttribute(const std::string& value);

// The parser's forms, writing UTF-8 bytes into out, which has room for
// length bytes and may be value itself: the plaintext up to its first zero
// byte, and the hex-decoded bytes up to their first zero byte (a bad digit
// is reported and ends the decoding). Return the number of bytes written.
size_t DecryptAttributeInto(const char* value, size_t length, const std::string& keyhex, char* out);
size_t DecodeHexAttributeInto(const char* value, size_t length, char* out);
// Decrypt with base64 false, into out (room for n bytes, not data itself):
// the plaintext up to its first zero byte; returns its length.
size_t DecryptBytesInto(const std::string& keyhex, const char* data, size_t n, bool cbc, char* out);

// Wipes this thread's prepared key (the raw key and its round keys), kept
// between calls so that a parse expands its key once. Called when a parse
// ends, so no key outlives the vault it opened.
void ForgetThreadKey();
// True while this thread keeps a prepared key.
bool ThreadKeyPrepared();
