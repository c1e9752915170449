/*
 * Keeps a report list's last column as wide as the rows window leaves after the other columns, and
 * never narrower than it was when this object was made. Size events and drags of any other column
 * schedule Fit.
 */
#include "ui/main/LastColumnFill.h"

#include <wx/listctrl.h>

#include <algorithm>

LastColumnFill::LastColumnFill(wxListCtrl* list)
    : m_list(list), m_least(list->GetColumnWidth(list->GetColumnCount() - 1))
{
    m_list->Bind(wxEVT_SIZE, &LastColumnFill::OnSize, this);
    m_list->Bind(wxEVT_LIST_COL_END_DRAG, &LastColumnFill::OnColumnDragged, this);
}

LastColumnFill::~LastColumnFill()
{
    m_list->Unbind(wxEVT_SIZE, &LastColumnFill::OnSize, this);
    m_list->Unbind(wxEVT_LIST_COL_END_DRAG, &LastColumnFill::OnColumnDragged, this);
}

// The rows window's width: the list's own includes its border.
void LastColumnFill::Fit()
{
    const int last = m_list->GetColumnCount() - 1;
    if (last < 0)
        return;
    int left = m_list->GetTargetWindow()->GetClientSize().x;
    for (int column = 0; column < last; ++column)
        left -= m_list->GetColumnWidth(column);
    // Example: the rows window is 500 wide and the other columns are 130 and 200, so left is 170;
    // with an m_least of 150 the column becomes 170.
    const int width = std::max(left, m_least);
    if (width != m_list->GetColumnWidth(last))
        m_list->SetColumnWidth(last, width);
}

void LastColumnFill::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The rows window is laid out after the list's own size event.
    m_list->CallAfter([this] { Fit(); });
}

void LastColumnFill::OnColumnDragged(wxListEvent& event)
{
    event.Skip();
    // A drag of the last column itself keeps the width the user gave it.
    if (event.GetColumn() != m_list->GetColumnCount() - 1)
        m_list->CallAfter([this] { Fit(); });
}
