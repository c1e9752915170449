/*
 * Keeps three keyed tables, of strings, 32-bit numbers and byte strings, behind one mutex. A
 * version counter is bumped after every write so readers can tell when to read again. Getters copy
 * values out under the lock, and missing-key reports happen after the lock is dropped. Wipe and
 * the moves zero a value's storage before it is released or replaced.
 */
#include "app/Properties.h"

#include "app/Diagnostics.h"

#include <string.h>

// Compared by value, so a caller's default equal to this text also triggers the report.
const wxString NO_DEFAULT = wxS("_NO_DEFAULT_");

namespace {

void ReportMissing(const wxString& key)
{
    ReportError(false, wxString::Format(wxS("Missing property GetString(%s)"), key));
}

void Overwrite(wxString& text)
{
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = wxS('\0');
    text.clear();
}

void Overwrite(std::string& bytes)
{
    // Writing through a volatile pointer keeps the compiler from dropping the zeroing as dead
    // stores before clear.
    volatile char* data = bytes.empty() ? nullptr : &bytes[0];
    for (size_t i = 0; i < bytes.size(); ++i)
        data[i] = 0;
    bytes.clear();
}

// to takes from's value; the value to had is overwritten first.
template <typename Value> void MoveValue(std::map<wxString, Value>& table, const wxString& from, const wxString& to)
{
    // operator[] creates to even when from is absent, which is why to then ends up present and
    // empty. When from equals to, the same entry is cleared, swapped with itself and erased, so
    // the key disappears.
    Value& target = table[to];
    Overwrite(target);
    const auto source = table.find(from);
    if (source == table.end())
        return;
    target.swap(source->second);
    table.erase(source);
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
    // The caller's argument receives the entry's previous value in exchange; for a new key it gets
    // back an empty string.
    m_strings[key].swap(value);
    Changed();
}

bool Properties::HasString(const wxString& key) const
{
    wxMutexLocker guard(m_lock);
    return m_strings.count(key) != 0;
}

bool Properties::HasText(const wxString& key) const
{
    wxMutexLocker guard(m_lock);
    const auto found = m_strings.find(key);
    return found != m_strings.end() && !found->second.empty();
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
    if (const auto text = m_strings.find(key); text != m_strings.end()) {
        Overwrite(text->second);
        m_strings.erase(text);
    }
    if (const auto bytes = m_bytes.find(key); bytes != m_bytes.end()) {
        Overwrite(bytes->second);
        m_bytes.erase(bytes);
    }
    // Counts as a change even when key held nothing.
    Changed();
}

void Properties::MoveString(const wxString& from, const wxString& to)
{
    wxMutexLocker guard(m_lock);
    MoveValue(m_strings, from, to);
    Changed();
}

void Properties::MoveBytes(const wxString& from, const wxString& to)
{
    wxMutexLocker guard(m_lock);
    MoveValue(m_bytes, from, to);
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
    // Numbers have no default: a missing key is always reported and reads as 0, so call HasLong
    // first where absence is normal.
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
