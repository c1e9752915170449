#include "ui/main/ListColours.h"

#include <wx/settings.h>

#include <algorithm>
#include <cmath>

namespace {

// A stripe and a hover move the background toward the text colour, so they
// stand apart in light and dark themes alike, then toward the list's tint.
constexpr double StripeTowardText = 0.04;
constexpr double StripeTint = 0.05;
constexpr double HoverTowardText = 0.08;
constexpr double HoverTint = 0.18;
constexpr double ReadableText = 4.5;

double Linear(unsigned char channel)
{
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const wxColour& colour)
{
    return 0.2126 * Linear(colour.Red()) + 0.7152 * Linear(colour.Green()) + 0.0722 * Linear(colour.Blue());
}

}  // namespace

wxColour ListColours::Background()
{
    return wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX);
}

wxColour ListColours::Text()
{
    return wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
}

wxColour ListColours::Tint(List list)
{
    switch (list) {
    case Groups:
        return wxColour(0x00, 0xa0, 0x00);
    case Details:
        return wxColour(0xc0, 0x00, 0x00);
    default:
        return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    }
}

wxColour ListColours::Stripe(List list)
{
    const wxColour toward = Blend(Background(), Text(), StripeTowardText);
    return list == Sites ? toward : Blend(toward, Tint(list), StripeTint);
}

wxColour ListColours::Hover(List list)
{
    return Blend(Blend(Background(), Text(), HoverTowardText), Tint(list), HoverTint);
}

// The link colour, moved toward the text colour until it reads on the
// stripe as well as on the background.
wxColour ListColours::BuiltInGroup()
{
    const wxColour link = wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT);
    const wxColour stripe = Stripe(Groups);
    wxColour colour = link;
    for (double share = 0.1; share <= 1.0 && Contrast(colour, stripe) < ReadableText; share += 0.1)
        colour = Blend(link, Text(), share);
    return colour;
}

double ListColours::Contrast(const wxColour& a, const wxColour& b)
{
    const double x = Luminance(a) + 0.05;
    const double y = Luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

wxColour ListColours::Blend(const wxColour& from, const wxColour& to, double share)
{
    auto mix = [share](unsigned char a, unsigned char b) {
        return static_cast<unsigned char>(std::lround(a + (b - a) * share));
    };
    return wxColour(mix(from.Red(), to.Red()), mix(from.Green(), to.Green()), mix(from.Blue(), to.Blue()));
}
