#include "vault/WideText.h"

#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"

namespace {

const size_t DIRECT_LIMIT = 256;

wxString Convert(const char* bytes, size_t length)
{
    if (length == 0)
        return wxString();
    if (length > DIRECT_LIMIT)
        return FromUtf8(bytes, length);
    wchar_t wide[DIRECT_LIMIT];
    size_t i = 0;
    for (; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80 || c == 0)
            break;
        wide[i] = static_cast<wchar_t>(c);
    }
    return i == length ? wxString(wide, length) : FromUtf8(bytes, length);
}

}  // namespace

wxString WideFromUtf8(const char* bytes, size_t length)
{
    return Convert(bytes, length);
}

void WipeWideString(wxString& text)
{
#if wxUSE_UNICODE_WCHAR
    // The string stores wchar_t and wc_str() points at that storage itself,
    // so this overwrites the characters rather than a converted copy.
    SecureWipe(const_cast<wchar_t*>(text.wc_str()), text.length() * sizeof(wchar_t));
#else
    for (auto it = text.begin(); it != text.end(); ++it)
        *it = wxT('\0');
#endif
    text.clear();
}
