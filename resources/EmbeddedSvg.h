#pragma once

// The SVG sources of our own pictures, as NUL-terminated UTF-8 text.

// The window and application icon (fobbet.svg).
const char* FrameIconSvg();
// The progress window's banner (banner.svg), 446 x 71.
const char* ProgressBannerSvg();
// The open window's banner (openbanner.svg), 251 x 40.
const char* OpenBannerSvg();
// The second-factor dialogs' pictures: grid.svg 128 x 128, ozmira.svg
// 150 x 123, yubikey.svg 150 x 122.
const char* GridPictureSvg();
const char* OzmiraPictureSvg();
const char* YubiKeyPictureSvg();
// The 16 x 16 field icons: otpicon.svg (grid and Ozmira), yubikeyicon.svg.
const char* OtpIconSvg();
const char* YubiKeyIconSvg();
// The 16 x 16 copy tools, one for each thing copied: copyusername.svg,
// copypassword.svg, copyurl.svg, copynotes.svg, copysitename.svg,
// copygroupname.svg.
const char* CopyUsernameIconSvg();
const char* CopyPasswordIconSvg();
const char* CopyUrlIconSvg();
const char* CopyNotesIconSvg();
const char* CopySiteNameIconSvg();
const char* CopyGroupNameIconSvg();
// The Lock command's 16 x 16 padlock (lock.svg).
const char* LockIconSvg();
