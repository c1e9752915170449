/*
 * Fills a two-column list control with name and value rows for one site, sorted through a
 * ColumnSort, then striped and passed to the hover and accessibility helpers. Show and SortBy both
 * end in Fill, which rewrites every row from m_rows. Clear and the theme change go through the
 * same hover and stripe steps without sorting.
 */
#include "ui/main/DetailList.h"

#include "ui/main/ListColours.h"
#include "ui/main/ListImages.h"
#include "ui/main/SiteFacts.h"
#include "ui/main/TextFold.h"

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <algorithm>

DetailList::DetailList(wxListCtrl* list)
    : m_list(list), m_images(ListImages::Make(list)), m_sort(list, {1, -1}),
      m_hover(list, ListColours::Hover(ListColours::Details)), m_accessible(list, _("Details"))
{
    m_list->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
    m_list->AppendColumn(_("Name"));
    m_list->AppendColumn(_("Value"));
    m_sort.ShowArrow(0);
    m_columnFill = std::make_unique<LastColumnFill>(m_list);
}

DetailList::~DetailList() = default;

void DetailList::Show(const Account& site)
{
    m_rows = {
        {_("Autofill"), SiteFacts::Flag(site, "never_autofill") ? _("Never") : _("Always")},
        {_("Favorite"), SiteFacts::Flag(site, "fav") ? _("Yes") : _("No")},
    };
    Fill(0);
}

void DetailList::Clear()
{
    m_hover.Restore();
    m_rows.clear();
    m_list->DeleteAllItems();
    m_accessible.RowsChanged();
}

void DetailList::SortBy(int column)
{
    // A column the list does not have leaves the rows and the arrow as they were.
    if (m_sort.Click(column))
        Fill(column);
}

void DetailList::ApplyThemeColours()
{
    m_hover.SetColour(ListColours::Hover(ListColours::Details));
    m_list->SetBackgroundColour(ListColours::Background());
    Stripe();
}

void DetailList::Stripe()
{
    // Even rows take the background and odd rows the stripe, so row 0 is plain and row 1 striped.
    for (long i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetItemBackgroundColour(
            i, i % 2 ? ListColours::Stripe(ListColours::Details) : ListColours::Background());
    m_hover.Forget();
}

// The list is two rows: they are written again in sorted order.
void DetailList::Fill(int column)
{
    const int direction = m_sort.Direction(column);
    // stable_sort keeps rows that compare equal in their previous order; multiplying by -1
    // reverses every comparison for a descending column.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const auto& a, const auto& b) {
        const wxString& x = column == 0 ? a.first : a.second;
        const wxString& y = column == 0 ? b.first : b.second;
        return TextFold::Compare(x.utf8_string(), y.utf8_string()) * direction < 0;
    });
    m_list->Freeze();
    m_hover.Restore();
    m_list->DeleteAllItems();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const long item = m_list->InsertItem(static_cast<long>(i), m_rows[i].first, ListImages::Index("def"));
        m_list->SetItem(item, 1, m_rows[i].second);
    }
    Stripe();
    m_list->Thaw();
    m_accessible.RowsChanged();
}
