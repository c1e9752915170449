#pragma once

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>

// The program's pictures. Our own are drawn from their SVG sources at the
// screen's scale; standard ones come from the desktop's theme.
class Icons {
public:
    // The window and application icon ("ICON_FRAME"), for SetIcons.
    static wxIconBundle FrameIcons();
    // The same picture at a logical size.
    static wxBitmapBundle FrameIcon(int size);

    // The progress window's banner, 446 x 71 logical pixels.
    static wxBitmapBundle ProgressBanner();

    // The open window's banner, 251 x 40 logical pixels.
    static wxBitmapBundle OpenBanner();
    // The second-factor dialogs' pictures (128 x 128, 150 x 123, 150 x 122)
    // and their 16 x 16 field icons.
    static wxBitmapBundle GridPicture();
    static wxBitmapBundle OzmiraPicture();
    static wxBitmapBundle YubiKeyPicture();
    static wxBitmapBundle OtpIcon();
    static wxBitmapBundle YubiKeyIcon();
    // The Lock command's padlock, 16 x 16.
    static wxBitmapBundle LockIcon();

    // The 16 x 16 copy tools and menu items, one picture for each thing
    // copied.
    enum class Copied { Username, Password, Url, Notes, SiteName, GroupName };
    static wxBitmapBundle CopyIcon(Copied what);

    // A 16 x 16 (logical) icon of the theme for a menu item or a tool.
    static wxBitmapBundle Art(const wxArtID& id, const wxArtClient& client);
};
