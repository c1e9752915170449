/*
 * Shows GroupRows in a wxListCtrl whose item data is each row's index in m_rows, so rows stay
 * findable however SortItems reorders them. Fill rebuilds the rows, sorts them by name, stripes
 * them and selects the first row; SortBy re-sorts on a column click. Selections the code makes
 * itself go through SelectItself, which raises a flag the selection handler reads.
 */
#include "ui/main/GroupList.h"

#include "app/Diagnostics.h"
#include "ui/main/ListColours.h"
#include "ui/main/ListImages.h"
#include "ui/main/ListLookup.h"
#include "ui/main/SiteRows.h"
#include "vault/VaultData.h"

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <algorithm>

namespace {

bool IsSearchResults(const GroupRow& row)
{
    // The built-in flag is checked too, so a vault group with that name is not taken for the
    // built-in row.
    return row.builtIn && row.name == "Search Results";
}

// Passed to SortItems as a wxIntPtr so the plain callback can reach the rows and the sort
// settings.
struct GroupSort {
    const std::vector<GroupRow>* rows;
    GroupRows::Column column;
    int direction;
};

int wxCALLBACK CompareGroupItems(wxIntPtr a, wxIntPtr b, wxIntPtr data)
{
    // a and b are the item data, the row indices Fill set.
    const auto* sort = reinterpret_cast<const GroupSort*>(data);
    return GroupRows::Compare(
        (*sort->rows)[static_cast<size_t>(a)], (*sort->rows)[static_cast<size_t>(b)], sort->column, sort->direction);
}

}  // namespace

GroupList::GroupList(wxListCtrl* list)
    : m_list(list), m_images(ListImages::Make(list)), m_sort(list, {1, -1}),
      m_hover(list, ListColours::Hover(ListColours::Groups)), m_accessible(list, _("Groups"))
{
    m_list->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
    m_list->AppendColumn(_("Group"), wxLIST_FORMAT_LEFT, m_list->FromDIP(130));
    m_list->AppendColumn(_("Total"), wxLIST_FORMAT_RIGHT, m_list->FromDIP(65));
    m_sort.ShowArrow(GroupRows::Name);
}

GroupList::~GroupList() = default;

void GroupList::Fill(const SiteRows& sites)
{
    m_list->Freeze();
    Clear();
    // No vault gives no rows, not even the built-in ones.
    m_rows = sites.Vault() ? GroupRows::Build(sites) : std::vector<GroupRow>();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const GroupRow& row = m_rows[i];
        const long item = m_list->InsertItem(static_cast<long>(i), ToWxString(row.name), ListImages::Index(row.image));
        m_list->SetItem(item, GroupRows::Total, wxString::Format(wxS("%d"), row.count));
        m_list->SetItemData(item, static_cast<long>(i));
    }
    // Sorting comes before Stripe, since the stripes follow display positions.
    Sort(GroupRows::Name);
    Stripe();
    m_accessible.RowsChanged();
    // An empty list has no row 0 to select.
    if (m_list->GetItemCount() > 0)
        SelectItself(0);
    m_list->Thaw();
}

void GroupList::Clear()
{
    // The hover highlight is restored before the rows it refers to are deleted.
    m_hover.Restore();
    m_list->DeleteAllItems();
    m_rows.clear();
    m_accessible.RowsChanged();
}

void GroupList::SortBy(int column)
{
    // When Click returns false, the order, stripes and hover stay as they are.
    if (!m_sort.Click(column))
        return;
    m_hover.Restore();
    Sort(column);
    Stripe();
    m_accessible.RowsChanged();
}

const GroupRow& GroupList::RowOf(long item) const
{
    return m_rows[static_cast<size_t>(m_list->GetItemData(item))];
}

void GroupList::Sort(int column)
{
    // sort lives on the stack; SortItems calls the comparer only before it returns, so the address
    // stays valid for the whole sort.
    GroupSort sort{&m_rows, static_cast<GroupRows::Column>(column), m_sort.Direction(column)};
    if (!m_list->SortItems(CompareGroupItems, reinterpret_cast<wxIntPtr>(&sort)))
        ReportError(false, wxS("OnListColClickGroup() SortItems() failed"));
}

void GroupList::ApplyThemeColours()
{
    m_hover.SetColour(ListColours::Hover(ListColours::Groups));
    m_list->SetBackgroundColour(ListColours::Background());
    Stripe();
}

// The rows' backgrounds striped, and the built-in groups' text marked.
void GroupList::Stripe()
{
    const wxColour odd = ListColours::Stripe(ListColours::Groups);
    const wxColour even = ListColours::Background();
    const wxColour builtIn = ListColours::BuiltInGroup();
    for (long i = 0; i < m_list->GetItemCount(); ++i) {
        // Display row 0 gets the plain background, row 1 the stripe, and so on; built-in rows also
        // get their own text colour.
        m_list->SetItemBackgroundColour(i, i % 2 ? odd : even);
        if (RowOf(i).builtIn)
            m_list->SetItemTextColour(i, builtIn);
    }
    m_hover.Forget();
}

std::vector<long> GroupList::SelectedItems() const
{
    std::vector<long> items;
    // NextSelected from -1 finds the first selected item; -1 ends the walk.
    for (long item = ListLookup::NextSelected(m_list, -1); item != -1; item = ListLookup::NextSelected(m_list, item))
        items.push_back(item);
    return items;
}

bool GroupList::SearchResultsSelected() const
{
    const std::vector<long> items = SelectedItems();
    return std::any_of(items.begin(), items.end(), [this](long item) { return IsSearchResults(RowOf(item)); });
}

std::vector<std::string> GroupList::SelectedNames() const
{
    std::vector<std::string> names;
    for (const long item : SelectedItems())
        names.push_back(RowOf(item).name);
    return names;
}

long GroupList::SearchResultsItem() const
{
    for (long item = 0; item < m_list->GetItemCount(); ++item) {
        if (IsSearchResults(RowOf(item)))
            return item;
    }
    return -1;
}

// The row is made current too: a click on another row deselects the others
// only when the current row is among them.
void GroupList::SelectOnly(long item)
{
    bool selected = false;
    for (const long other : SelectedItems()) {
        // The other rows lose both selection and focus; item is selected only if it was not
        // already.
        if (other == item)
            selected = true;
        else
            m_list->SetItemState(other, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    if (!selected)
        SelectItself(item);
}

void GroupList::SetTotal(long item, size_t total)
{
    // %zu matches size_t.
    m_list->SetItem(item, GroupRows::Total, wxString::Format(wxS("%zu"), total));
}

void GroupList::SelectItself(long item)
{
    // The flag covers only the SetItemState call, during which the selection handler reads it.
    m_selectingItself = true;
    m_list->SetItemState(
        item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_selectingItself = false;
}
