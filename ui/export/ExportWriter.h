#pragma once

#include <wx/string.h>

#include <string>

struct VaultData;

// Writes the two export forms and words the messages that follow an export.
// A write that fails is reported and returns why; the window that asked
// tells the user (ShowFailure) once it has taken down what it showed.
class ExportWriter {
public:
    static const wxString SuccessCaption;  // "Your Data Has Been Exported"
    static const wxString FailureCaption;  // "Your Data Was Not Exported"

    // The encrypted copy of the open data, exactly the bytes that were opened
    // or received: it opens again with the same email and master password
    // (and second factor). An empty copy is not written (ENODATA). 0 when
    // the whole copy was written, else the system's reason (an errno value).
    static int WriteEncryptedCopy(const std::string& copy, const wxString& path);

    // The vault as CSV. The text is wiped once written. 0 or the reason, as
    // above.
    static int WriteCsv(const VaultData& vault, const wxString& path);

    // Tells the user which file was not written and why (MessageBoxSeam).
    static void ShowFailure(const wxString& path, int error);
    // The failure message: the file and the system's reason (an errno value).
    static wxString FailureText(const wxString& path, int error);

    // The success message; encryptedDataType ("encrypteddatatype": "" or the
    // second factor of the open data) adds what reopening the copy needs.
    static wxString SuccessText(const wxString& encryptedDataType);
};
