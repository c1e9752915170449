#pragma once

#include <wx/string.h>

#include <string>

struct VaultData;

// Writes the two export forms and words the message that follows a
// successful export. A file that cannot be written is reported and the user
// told which file and why (MessageBoxSeam).
class ExportWriter {
public:
    static const wxString SuccessCaption;  // "Your Data Has Been Exported"
    static const wxString FailureCaption;  // "Your Data Was Not Exported"

    // The encrypted copy of the open data, exactly the bytes that were opened
    // or received: it opens again with the same email and master password
    // (and second factor). An empty copy is not written. False when nothing
    // or not everything was written.
    static bool WriteEncryptedCopy(const std::string& copy, const wxString& path);

    // The vault as CSV. The text is wiped once written. False on failure.
    static bool WriteCsv(const VaultData& vault, const wxString& path);

    // The failure message: the file and the system's reason (an errno value).
    static wxString FailureText(const wxString& path, int error);

    // The success message; encryptedDataType ("encrypteddatatype": "" or the
    // second factor of the open data) adds what reopening the copy needs.
    static wxString SuccessText(const wxString& encryptedDataType);
};
