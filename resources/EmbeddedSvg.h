#pragma once

// The SVG sources of our own pictures, as NUL-terminated UTF-8 text.

// The window and application icon (fobbet.svg).
const char* FrameIconSvg();
// The progress window's banner (banner.svg), 446 x 71.
const char* ProgressBannerSvg();
