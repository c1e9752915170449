#pragma once

#include <wx/colour.h>

class wxListCtrl;
class wxPoint;

// Paints the row of a list under the mouse with a hover colour and gives it
// its own colour back when the mouse moves off it.
class HoverRow {
public:
    HoverRow(wxListCtrl* list, const wxColour& colour);

    // The mouse is at at, in the list's rows window.
    void Track(const wxPoint& at);
    // Gives the hovered row its colour back; no row is hovered after.
    void Restore();
    // No row is hovered after, and none is painted: for when every row has
    // just been given its colour anew.
    void Forget();
    // Rows hovered from now on are painted with colour.
    void SetColour(const wxColour& colour) { m_colour = colour; }

private:
    wxListCtrl* m_list;
    wxColour m_colour;
    long m_row = -1;
    wxColour m_saved;
};
