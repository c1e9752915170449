/*
 * Fills and clears the failure record of an exchange and names an unwanted final status; Set joins
 * the label, the code's text and any further detail line by line.
 */
#include "net/HttpError.h"

#include "crypto/Codecs.h"

void HttpError::Set(const wxString& label, uint32_t code, const std::string& codeText, const std::string& detail)
{
    m_code = code;
    m_description = label;
    if (code != 0) {
        m_description += wxS("\n") + FromUtf8(codeText.c_str());
        // Skipped when empty or the same as the code's text, which would only repeat the line
        // above.
        if (!detail.empty() && detail != codeText)
            m_description += wxS("\n") + FromUtf8(detail.c_str());
    }
}

void HttpError::Clear()
{
    m_code = 0;
    m_description.clear();
}

wxString HttpError::StatusLabel(long status)
{
    if (status == 401)
        return wxS("Server Authentication Failed");
    if (status == 407)
        return wxS("Proxy Authentication Failed");
    return wxString::Format(wxS("Received statuscode=%ld"), status);
}
