#pragma once

#include <wx/colour.h>

// The lists' colours, from the desktop theme: the rows' text and background
// as the theme gives them for lists, and derived from those the stripe of
// the odd rows, the row under the pointer and the text of the built-in
// groups (the theme's link colour), so that light and dark themes read alike.
// Each list keeps its own tint: green for the groups, the theme's selection
// colour for the sites (their stripe is plain), red for the details.
class ListColours {
public:
    enum List { Groups, Sites, Details };

    static wxColour Background();
    static wxColour Text();
    static wxColour Stripe(List list);
    static wxColour Hover(List list);
    static wxColour BuiltInGroup();

    // How far apart two colours are for the eye: the ratio of their relative
    // luminances (1 to 21); text wants 4.5 or more.
    static double Contrast(const wxColour& a, const wxColour& b);

private:
    static wxColour Tint(List list);
    static wxColour Blend(const wxColour& from, const wxColour& to, double share);
};
