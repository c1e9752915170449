/*
 * Keeps one sort direction per column of a list control. Click flips the clicked column, sets
 * every other column to -1 and redraws the header images through ShowArrow.
 */
#include "ui/main/ColumnSort.h"

#include "ui/main/ListImages.h"

#include <wx/listctrl.h>

#include <utility>

ColumnSort::ColumnSort(wxListCtrl* list, std::vector<int> directions)
    : m_list(list), m_directions(std::move(directions))
{
}

bool ColumnSort::Click(int column)
{
    const int count = static_cast<int>(m_directions.size());
    if (column < 0 || column >= count)
        return false;
    // Read before the loop sets every entry to -1: with {1, -1}, a click on column 1 gives 1 and
    // leaves {-1, 1}.
    const int turned = -Direction(column);
    for (int& direction : m_directions)
        direction = -1;
    m_directions[static_cast<size_t>(column)] = turned;
    ShowArrow(column);
    return true;
}

void ColumnSort::ShowArrow(int sorted) const
{
    for (int column = 0; column < static_cast<int>(m_directions.size()); ++column) {
        const int image = column != sorted ? -1 : ListImages::Index(Direction(column) > 0 ? "sortdown" : "sortup");
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_IMAGE);
        heading.SetImage(image);
        m_list->SetColumn(column, heading);
    }
}
