#include "ui/common/ThemeColours.h"

#include <wx/settings.h>

namespace {

// How much of a marking hue goes into a dark field: enough to be seen at a
// glance, little enough that the theme's light text keeps its contrast.
constexpr double DarkMarkAmount = 0.35;

const wxColour LightReadOnly(0xf0, 0xf0, 0xf0);
const wxColour LightErrorText(0xcc, 0x00, 0x00);
const wxColour DarkErrorText(0xff, 0x7b, 0x72);

}  // namespace

bool ThemeColours::IsDark()
{
    return wxSystemSettings::GetAppearance().IsDark();
}

wxColour ThemeColours::Marked(const wxColour& lightThemeColour)
{
    if (!IsDark())
        return lightThemeColour;
    return Mix(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW), lightThemeColour, DarkMarkAmount);
}

wxColour ThemeColours::ReadOnlyBackground()
{
    return IsDark() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE) : LightReadOnly;
}

wxColour ThemeColours::ErrorText()
{
    return IsDark() ? DarkErrorText : LightErrorText;
}

wxColour ThemeColours::Mix(const wxColour& a, const wxColour& b, double amount)
{
    auto channel = [amount](unsigned char from, unsigned char to) {
        return static_cast<unsigned char>(from + (to - from) * amount + 0.5);
    };
    return wxColour(channel(a.Red(), b.Red()), channel(a.Green(), b.Green()), channel(a.Blue(), b.Blue()));
}
