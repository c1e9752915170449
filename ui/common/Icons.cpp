/*
 * Builds the program's bitmaps from embedded SVG sources at fixed logical sizes, letting
 * wxBitmapBundle render each at the screen's scale; a few sources first pass through InkForTheme,
 * and theme art comes from wxArtProvider.
 */
#include "ui/common/Icons.h"

#include "resources/EmbeddedSvg.h"
#include "ui/common/ThemeColours.h"

#include <wx/icon.h>

#include <string>

namespace {

// Our pictures draw their lines (the wordmark, the key) in a dark blue that
// would vanish on a dark theme; there they take the light blue of the
// pictures' other lines.
std::string InkForTheme(const char* svg)
{
    std::string text(svg);
    if (!ThemeColours::IsDark())
        return text;
    // Both strings have the same length, so a replacement shifts nothing after it; the next search
    // starts just past the text written, so a replaced stroke is never met again.
    const std::string dark = "stroke=\"#1f5f8b\"";
    const std::string light = "stroke=\"#8fc1e3\"";
    for (size_t at = text.find(dark); at != std::string::npos; at = text.find(dark, at + light.size()))
        text.replace(at, dark.size(), light);
    return text;
}

}  // namespace

wxIconBundle Icons::FrameIcons()
{
    // One SVG bundle serves all seven sizes; the 16 is only its default size, and GetBitmap
    // renders each size from 16 up to 256 afresh.
    const wxBitmapBundle picture = FrameIcon(16);
    wxIconBundle icons;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        wxIcon icon;
        icon.CopyFromBitmap(picture.GetBitmap(wxSize(size, size)));
        icons.AddIcon(icon);
    }
    return icons;
}

wxBitmapBundle Icons::FrameIcon(int size)
{
    return wxBitmapBundle::FromSVG(FrameIconSvg(), wxSize(size, size));
}

wxBitmapBundle Icons::ProgressBanner()
{
    // The SVG text is rewritten before parsing; the temporary string lives until FromSVG returns,
    // so its c_str stays valid for the call.
    return wxBitmapBundle::FromSVG(InkForTheme(ProgressBannerSvg()).c_str(), wxSize(446, 71));
}

wxBitmapBundle Icons::OpenBanner()
{
    return wxBitmapBundle::FromSVG(InkForTheme(OpenBannerSvg()).c_str(), wxSize(251, 40));
}

wxBitmapBundle Icons::GridPicture()
{
    return wxBitmapBundle::FromSVG(GridPictureSvg(), wxSize(128, 128));
}

wxBitmapBundle Icons::OzmiraPicture()
{
    return wxBitmapBundle::FromSVG(OzmiraPictureSvg(), wxSize(150, 123));
}

wxBitmapBundle Icons::YubiKeyPicture()
{
    return wxBitmapBundle::FromSVG(YubiKeyPictureSvg(), wxSize(150, 122));
}

wxBitmapBundle Icons::OtpIcon()
{
    return wxBitmapBundle::FromSVG(InkForTheme(OtpIconSvg()).c_str(), wxSize(16, 16));
}

wxBitmapBundle Icons::YubiKeyIcon()
{
    return wxBitmapBundle::FromSVG(YubiKeyIconSvg(), wxSize(16, 16));
}

wxBitmapBundle Icons::CopyIcon(Copied what)
{
    const char* svg = nullptr;
    switch (what) {
    case Copied::Username:
        svg = CopyUsernameIconSvg();
        break;
    case Copied::Password:
        svg = CopyPasswordIconSvg();
        break;
    case Copied::Url:
        svg = CopyUrlIconSvg();
        break;
    case Copied::Notes:
        svg = CopyNotesIconSvg();
        break;
    case Copied::SiteName:
        svg = CopySiteNameIconSvg();
        break;
    case Copied::GroupName:
        svg = CopyGroupNameIconSvg();
        break;
    }
    return wxBitmapBundle::FromSVG(svg, wxSize(16, 16));
}

wxBitmapBundle Icons::LockIcon()
{
    return wxBitmapBundle::FromSVG(LockIconSvg(), wxSize(16, 16));
}

wxBitmapBundle Icons::Art(const wxArtID& id, const wxArtClient& client)
{
    // The size asks for a 16 x 16 logical bitmap whatever client is; client only lets the theme
    // pick its variant, such as a menu or toolbar one.
    return wxArtProvider::GetBitmapBundle(id, client, wxSize(16, 16));
}
