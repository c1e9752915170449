#pragma once

#include <wx/colour.h>

// Colours that mark a state (an error, a held-back note, a notice) derived
// from the desktop theme's own, so they read well on light and dark themes.
// On a light theme they are the program's familiar colours; on a dark theme
// the same hue is mixed into the theme's field background, under the theme's
// light text.
class ThemeColours {
public:
    // True when the theme draws light text on dark fields.
    static bool IsDark();

    // A field's background marked with the hue of lightThemeColour, which is
    // what a light theme shows.
    static wxColour Marked(const wxColour& lightThemeColour);

    // A field that is read, not typed into: light grey, or the dark theme's
    // window face.
    static wxColour ReadOnlyBackground();

    // Text that tells of an error, readable on the theme's window face.
    static wxColour ErrorText();

    // a and b mixed: amount 0 is a, 1 is b.
    static wxColour Mix(const wxColour& a, const wxColour& b, double amount);
};
