/*
 * Paints the row under the mouse in the hover colour and remembers that row's own background so
 * the colour can be put back.
 */
#include "ui/main/HoverRow.h"

#include "ui/main/ListLookup.h"

#include <wx/listctrl.h>

HoverRow::HoverRow(wxListCtrl* list, const wxColour& colour) : m_list(list), m_colour(colour)
{
}

void HoverRow::Track(const wxPoint& at)
{
    const long row = ListLookup::RowAt(m_list, at);
    // While the mouse stays on the painted row, nothing is done: repainting would save the hover
    // colour as the row's own.
    if (row != -1 && row == m_row)
        return;
    if (m_row != -1)
        Restore();
    if (row == -1)
        return;
    m_row = row;
    m_saved = m_list->GetItemBackgroundColour(row);
    m_list->SetItemBackgroundColour(row, m_colour);
}

void HoverRow::Restore()
{
    if (m_row != -1 && m_row < m_list->GetItemCount())
        m_list->SetItemBackgroundColour(m_row, m_saved);
    Forget();
}

void HoverRow::Forget()
{
    m_row = -1;
    m_saved = wxColour();
}
