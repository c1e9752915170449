#pragma once

#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

// Marker for GetString: a missing value is reported as an error.
extern const wxString NO_DEFAULT;  // "_NO_DEFAULT_"

// The application's named string and number values, shared by windows and
// worker threads. Every access takes the table's lock.
class Properties {
public:
    wxString GetString(const wxString& key, const wxString& defaultValue) const;
    void SetString(const wxString& key, const wxString& value);
    // A temporary value is swapped in rather than copied (wxString has no
    // move); it matters for values as long as a whole encrypted vault.
    void SetString(const wxString& key, wxString&& value);
    bool HasString(const wxString& key) const;
    // Present and not empty, without copying the value.
    bool HasText(const wxString& key) const;

    // UTF-8 or binary values kept apart from the strings: a value as long as
    // a whole encrypted vault would take four bytes a character as a string.
    // An absent key reads as the empty value.
    void SetBytes(const wxString& key, std::string value);
    std::string GetBytes(const wxString& key) const;

    // to takes from's string value (its old value overwritten) and from is
    // removed; an absent from leaves to empty. MoveBytes does the same for
    // byte values. Nothing is copied.
    void MoveString(const wxString& from, const wxString& to);
    void MoveBytes(const wxString& from, const wxString& to);

    // A number that changes whenever any value is set: a reader that must
    // see a value as it stands at each step (the vault key, read per item
    // while a vault is parsed) reads it again only when this moved.
    uint64_t Version() const { return m_version.load(std::memory_order_acquire); }

    // Overwrites the value under key (a string and a byte value alike) in
    // place and removes it: for secrets, whose released memory must not
    // keep them.
    void Wipe(const wxString& key);

    int32_t GetLong(const wxString& key) const;
    void SetLong(const wxString& key, int32_t value);
    bool HasLong(const wxString& key) const;

private:
    void Changed() { m_version.fetch_add(1, std::memory_order_acq_rel); }

    mutable wxMutex m_lock;
    std::atomic<uint64_t> m_version{0};
    std::map<wxString, wxString> m_strings;
    std::map<wxString, int32_t> m_longs;
    std::map<wxString, std::string> m_bytes;
};
