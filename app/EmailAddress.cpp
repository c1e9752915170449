/*
 * Checks the shape of an email address. Each character is screened for low codes, DEL and listed
 * ASCII punctuation, and codes of 128 and above pass. Then the positions of the "@" and the last
 * "." are tested.
 */
#include "app/EmailAddress.h"

namespace {

// Codes up to '%' are control characters, the blank and ! " # $ %.
const wxUniChar::value_type kLastForbiddenLowCode = 37;
const wxChar* const kForbiddenPunctuation = wxS("(),:;<>[\\]`|");
const wxUniChar::value_type kDelete = 127;

bool IsForbidden(wxUniChar c)
{
    const wxUniChar::value_type code = c.GetValue();
    if (code <= kLastForbiddenLowCode || code == kDelete)
        return true;
    return code < 128 && wxString(kForbiddenPunctuation).Find(c) != wxNOT_FOUND;
}

}  // namespace

bool IsValidEmail(const wxString& text)
{
    if (text.empty())
        return false;
    for (wxUniChar c : text) {
        if (IsForbidden(c))
            return false;
    }
    const size_t at = text.find('@');
    if (at == wxString::npos || at == 0 || text.find('@', at + 1) != wxString::npos)
        return false;
    const size_t dot = text.rfind('.');
    return dot != wxString::npos && dot > at + 1 && dot + 1 < text.length();
}
