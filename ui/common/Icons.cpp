#include "ui/common/Icons.h"

#include "resources/EmbeddedSvg.h"

#include <wx/icon.h>

wxIconBundle Icons::FrameIcons()
{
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
    return wxBitmapBundle::FromSVG(ProgressBannerSvg(), wxSize(446, 71));
}

wxBitmapBundle Icons::OpenBanner()
{
    return wxBitmapBundle::FromSVG(OpenBannerSvg(), wxSize(251, 40));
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
    return wxBitmapBundle::FromSVG(OtpIconSvg(), wxSize(16, 16));
}

wxBitmapBundle Icons::YubiKeyIcon()
{
    return wxBitmapBundle::FromSVG(YubiKeyIconSvg(), wxSize(16, 16));
}

wxBitmapBundle Icons::LockIcon()
{
    return wxBitmapBundle::FromSVG(LockIconSvg(), wxSize(16, 16));
}

wxBitmapBundle Icons::Art(const wxArtID& id, const wxArtClient& client)
{
    return wxArtProvider::GetBitmapBundle(id, client, wxSize(16, 16));
}
