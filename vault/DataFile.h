#pragma once

#include "platform/DataProtection.h"

#include <wx/string.h>

#include <string>

// The layers of an encrypted data file and of the encrypted copy built from
// the service's data.

// True when the path ends in ".sxml" (exact case).
bool IsSxmlPath(const wxString& path);

// Removes the per-user protection of an ".sxml" file's content. Empty on any
// failure. Intermediate copies are wiped.
std::string UnprotectSxml(const std::string& content);
// problem: why the per-user key could not be had, if that was the failure.
std::string UnprotectSxml(const std::string& content, DataProtection::KeyProblem& problem);

// The content of an ".sxml" file holding layer2 (the encrypted text), which
// UnprotectSxml gives back for the current user only. False when the per-user
// key is unavailable, or for text with a zero byte, which the reader would cut.
bool ProtectSxml(const std::string& layer2, std::string& sxml);
bool ProtectSxml(const std::string& layer2, std::string& sxml, DataProtection::KeyProblem& problem);

// The outer layer: plain decryption, then the binary account form whose
// "ENCU" email must equal the email as typed. Empty when neither works.
// room: see DecryptionRoom.
std::string DecryptDataFileContent(const std::string& content, const std::string& emailUtf8, const std::string& keyhex,
    std::string room = std::string());

// The same, for a caller that no longer needs the content: decrypted inside
// the content's own buffer where its form allows.
std::string DecryptDataFileInPlace(std::string content, const std::string& emailUtf8, const std::string& keyhex);

// Reads a data file for a caller that keeps no encrypted copy. Base64 text,
// the usual form, is decoded while it is read, so that no buffer as large
// as the text is needed: decoded is then true and content holds the bytes
// Base64Decode gives for the whole text. Any other form (binary account
// data, the CBC text form) is read as it stands. False, with
// ReadFileToBuffer's reports, when the file cannot be read.
bool ReadDataFileDecoded(const wxString& path, std::string& content, bool& decoded);

// DecryptDataFileInPlace for what ReadDataFileDecoded decoded.
std::string DecryptDecodedDataFileInPlace(std::string bytes, const std::string& keyhex);

// Splits "type=<kind>\ndata=<body>" for the four envelope kinds, tested in
// the order ozmiraoffline, yubikeyoffline, ozmiraonline, yubikeyonline.
bool SplitEnvelope(const std::string& text, std::string& kind, std::string& body);

// A document the parser may be given: begins "<?xml", "<response" or "TSB64".
bool IsAcceptableDocument(const std::string& text);

// What the inner layer of an envelope holds under the right key: a vault
// document without its leading declaration. Line breaks, blanks, comments,
// processing instructions and a document type may stand before the root
// element "response"; binary account data ("TSB64") follows directly. What a
// wrong key decrypts to fails this.
bool IsEnvelopeDocument(const std::string& inner);

// The values of the service's "data" row that decide the encrypted copy.
struct ServiceDataRow {
    std::string yubikeyenabled, ozmiraenabled, yubikeyofflineok, ozmiraofflineok;
    std::string yubikeypasswordhash, ozmirapassword, otpsecretenckey;
};

// Builds the encrypted copy ("encrypteddata") and its kind from the vault XML
// received from the service. False when a second factor is enabled but no
// envelope kind applies.
bool BuildEncryptedCopy(const ServiceDataRow& row, const std::string& xml, const std::string& keyhex,
    std::string& encryptedData, std::string& kind);
