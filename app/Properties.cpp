#include "app/Properties.h"

#include "app/Diagnostics.h"

#include <string.h>

const wxString NO_DEFAULT = wxS("_NO_DEFAULT_");

namespace {

void ReportMissing(const wxString& key)
{
    ReportError(false, wxString::Format(wxS("Missing property GetString(%s)"), key));
}

}  // namespace

// The report is made after the lock is released: no other lock is taken while
// the table's lock is held.
wxString Properties::GetString(const wxString& key, const wxString& defaultValue) const
{
    {
        wxMutexLocker guard(m_lock);
        const auto found = m_strings.find(key);
        if (found != m_strings.end())
            return found->second;
    }
    if (defaultValue != NO_DEFAULT)
        return defaultValue;
    ReportMissing(key);
    return wxString();
}

void Properties::SetString(const wxString& key, const wxString& value)
{
    wxMutexLocker guard(m_lock);
    m_strings[key] = value;
    Changed();
}

void Properties::SetString(const wxString& key, wxString&& value)
{
    wxMutexLocker guard(m_lock);
    m_strings[key].swap(value);
    Changed();
}

bool Properties::HasString(const wxString& key) const
{
    wxMutexLocker guard(m_lock);
    return m_strings.count(key) != 0;
}

void Properties::SetBytes(const wxString& key, std::string value)
{
    wxMutexLocker guard(m_lock);
    m_bytes[key].swap(value);
    Changed();
}

std::string Properties::GetBytes(const wxString& key) const
{
    wxMutexLocker guard(m_lock);
    const auto found = m_bytes.find(key);
    return found == m_bytes.end() ? std::string() : found->second;
}

void Properties::Wipe(const wxString& key)
{
    wxMutexLocker guard(m_lock);
    const auto text = m_strings.find(key);
    if (text != m_strings.end()) {
        wxString& value = text->second;
#if wxUSE_UNICODE_WCHAR
        // wc_str() is the string's own storage in a wide-character build.
        explicit_bzero(const_cast<wchar_t*>(value.wc_str()), value.length() * sizeof(wchar_t));
#else
        for (auto it = value.begin(); it != value.end(); ++it)
            *it = wxT('\0');
#endif
        m_strings.erase(text);
    }
    const auto bytes = m_bytes.find(key);
    if (bytes != m_bytes.end()) {
        std::string& value = bytes->second;
        value.resize(value.capacity());
        explicit_bzero(value.data(), value.size());
        m_bytes.erase(bytes);
    }
    Changed();
}

int32_t Properties::GetLong(const wxString& key) const
{
    {
        wxMutexLocker guard(m_lock);
        const auto found = m_longs.find(key);
        if (found != m_longs.end())
            return found->second;
    }
    ReportMissing(key);
    return 0;
}

void Properties::SetLong(const wxString& key, int32_t value)
{
    wxMutexLocker guard(m_lock);
    m_longs[key] = value;
    Changed();
}

bool Properties::HasLong(const wxString& key) const
{
    wxMutexLocker guard(m_lock);
    return m_longs.count(key) != 0;
}
