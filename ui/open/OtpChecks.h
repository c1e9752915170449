#pragma once

#include <wx/string.h>

#include <cstddef>

// The shape checks the second-factor dialogs apply to what was typed.
class OtpChecks {
public:
    // A YubiKey types exactly this many characters.
    static constexpr size_t YubiKeyOtpLength = 44;
    // The Ozmira offline password is a keyhex: 64 hexadecimal digits.
    static constexpr size_t OzmiraOfflinePasswordLength = 64;

    static bool IsOtpEntered(const wxString& otp) { return !otp.empty(); }
    static bool IsOtpValid(const wxString& otp) { return otp.length() == YubiKeyOtpLength; }
};
