#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

// Why the last step of an exchange failed: a code (the libcurl result code
// of the step, 0 when the failure is not libcurl's, e.g. a bad status) and a
// text: the step's label, then for a libcurl code a line feed and the code's
// text, then the transfer's own detail when it says more.
class HttpError {
public:
    void Set(const wxString& label, uint32_t code, const std::string& codeText, const std::string& detail);
    void Clear();

    uint32_t Code() const { return m_code; }
    const wxString& Description() const { return m_description; }

    // The label of a final status that neither succeeds nor redirects.
    static wxString StatusLabel(long status);

private:
    uint32_t m_code = 0;
    wxString m_description;
};
