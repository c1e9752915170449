/*
 * Writes the two export forms to a file and builds the texts of the messages that follow. Each
 * write returns 0 or an errno value; the text functions translate their fixed strings at call
 * time, so the current language applies.
 */
#include "ui/export/ExportWriter.h"

#include "app/Diagnostics.h"
#include "app/FileHelpers.h"
#include "app/MessageBoxSeam.h"
#include "crypto/SecureWipe.h"
#include "ui/export/CsvWriter.h"

#include <wx/log.h>
#include <wx/translation.h>

#include <cerrno>

const wxString ExportWriter::SuccessCaption = wxS("Your Data Has Been Exported");
const wxString ExportWriter::FailureCaption = wxS("Your Data Was Not Exported");

namespace {

const wxString SuccessBase = wxS("Your data was successfully exported.");
const wxString FailureFormat = wxS("Your data could not be written to the file\n%s\n\n%s");

// Writes bytes to path: 0, or why not.
int Write(const std::string& bytes, const wxString& path)
{
    int error = 0;
    // On success the result is 0 whatever error holds.
    return WriteBufferToFile(bytes.data(), path, bytes.size(), error) ? 0 : error;
}

struct FactorText {
    const wxChar* type;
    const wxChar* text;
};

// Matched against the encrypted data type exactly, letter case included; the first match wins.
const FactorText FactorTexts[] = {
    {wxS("yubikeyoffline"),
        wxS("Your exported data has been protected with your YubiKey.\nTo access your exported data you will require "
            "your YubiKey.\nWhen accessing your exported data you do not have to be connected to the Internet.")},
    {wxS("yubikeyonline"),
        wxS("Your exported data has been protected with your YubiKey.\nTo access your exported data you will require "
            "your YubiKey.\nWhen accessing your exported data you must be connected to the Internet.")},
    {wxS("ozmiraoffline"),
        wxS("Your exported data has been protected with Tessarin Ozmira.\nTo access your exported data you will "
            "require your Ozmira device.\nWhen accessing your exported data you do not have to be connected to the "
            "Internet.")},
    {wxS("ozmiraonline"),
        wxS("Your exported data has been protected with Tessarin Ozmira.\nTo access your exported data you will "
            "require your Ozmira device.\nWhen accessing your exported data you must be connected to the Internet.")},
};

}  // namespace

int ExportWriter::WriteEncryptedCopy(const std::string& copy, const wxString& path)
{
    if (copy.empty()) {
        ReportError(false, wxS("WriteEncryptedCopy() : no encrypted data to export"));
        // Nothing is opened or written for an empty copy; the caller gets ENODATA as if the write
        // had failed.
        return ENODATA;
    }
    return Write(copy, path);
}

int ExportWriter::WriteCsv(const VaultData& vault, const wxString& path)
{
    // The whole CSV text is built in memory before anything is written.
    std::string csv = CsvWriter::Write(vault);
    const int error = Write(csv, path);
    // Wiped whether or not the write succeeded, before the error is returned.
    SecureWipe(csv);
    return error;
}

void ExportWriter::ShowFailure(const wxString& path, int error)
{
    MessageBoxSeam::Show(wxGetTranslation(FailureCaption), FailureText(path, error), MessageIcon::Error);
}

wxString ExportWriter::FailureText(const wxString& path, int error)
{
    // The path is shown in full, folders included, followed by the system's text for the errno
    // value.
    return wxString::Format(wxGetTranslation(FailureFormat), path, wxSysErrorMsgStr(static_cast<unsigned long>(error)));
}

wxString ExportWriter::SuccessText(const wxString& encryptedDataType)
{
    wxString text = wxGetTranslation(SuccessBase);
    for (const FactorText& factor : FactorTexts) {
        if (encryptedDataType == factor.type)
            return text + wxS("\n\n") + wxGetTranslation(factor.text);
    }
    // An empty or unknown type gets only the base sentence, with nothing on what reopening needs.
    return text;
}
