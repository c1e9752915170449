#pragma once

#include <wx/string.h>

#include <string>

struct VaultData;

// Writes the two export forms and words the message that follows a
// successful export.
class ExportWriter {
public:
    static const wxString SuccessCaption;  // "Your Data Has Been Exported"

    // The encrypted copy of the open data, exactly the bytes that were opened
    // or received: it opens again with the same email and master password
    // (and second factor). An empty copy is not written. False (reported)
    // when nothing or not everything was written.
    static bool WriteEncryptedCopy(const std::string& copy, const wxString& path);

    // The vault as CSV. The text is wiped once written. False (reported) on
    // failure.
    static bool WriteCsv(const VaultData& vault, const wxString& path);

    // The success message; encryptedDataType ("encrypteddatatype": "" or the
    // second factor of the open data) adds what reopening the copy needs.
    static wxString SuccessText(const wxString& encryptedDataType);
};
