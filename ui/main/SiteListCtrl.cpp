/*
 * Presents a SiteRows index as a virtual wxListCtrl: wx asks OnGetItemText and OnGetItemAttr for
 * each row it draws, and CellText answers from rows. ShowRows brings the item count in line with
 * rows. When rows were only sorted, it carries the selection across by vault site index. TryBefore
 * swallows the selection events that this restore raises, keyed on m_restoringSelection. The
 * stripe and hover colours live in member item attributes that are handed out by pointer.
 */
#include "ui/main/SiteListCtrl.h"

#include "ui/main/ListAccessible.h"
#include "ui/main/ListColours.h"
#include "ui/main/SiteFacts.h"
#include "vault/VaultData.h"

#include <wx/datetime.h>

#include <algorithm>

SiteListCtrl::SiteListCtrl(wxWindow* parent, long style)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxLC_VIRTUAL)
{
    // Only the row attributes are set here; ApplyThemeColours also sets the background and
    // repaints.
    TakeThemeColours();
    m_accessible = std::make_unique<ListAccessible>(this, _("Sites"));
}

void SiteListCtrl::ApplyThemeColours()
{
    TakeThemeColours();
    SetBackgroundColour(ListColours::Background());
    Refresh();
}

void SiteListCtrl::TakeThemeColours()
{
    m_odd.SetBackgroundColour(ListColours::Stripe(ListColours::Sites));
    m_even.SetBackgroundColour(ListColours::Background());
    m_hover.SetBackgroundColour(ListColours::Hover(ListColours::Sites));
}

SiteListCtrl::~SiteListCtrl() = default;

// Deleting the items also drops the list's cache of the row last drawn.
void SiteListCtrl::Clear()
{
    // Dropped first so a stale row index is not painted with the hover colour.
    m_hovered = -1;
    DeleteAllItems();
    rows.Reset(nullptr);
    m_shownSites.clear();
    ShowRows();
}

void SiteListCtrl::TextsChanged()
{
    Refresh();
    // The virtual list pulls texts again on repaint, and the accessible object is told so screen
    // readers read them again.
    m_accessible->RowsChanged();
}

void SiteListCtrl::ShowRows()
{
    // SiteRows::Sort keeps the generation, while Search, ShowGroups and Reset raise it. So an
    // equal generation and count means the same sites were only reordered.
    const bool sorted = rows.Generation() == m_shownGeneration && rows.Count() == m_shownSites.size();
    long focusedSite = -1;
    // Read before m_shownSites is overwritten, since it maps the old rows to sites.
    const std::vector<uint32_t> selected = sorted ? SelectedSites(focusedSite) : std::vector<uint32_t>();
    m_restoringSelection = sorted;
    if (GetItemCount() > 0)
        SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    SetItemCount(static_cast<long>(rows.Count()));
    m_shownGeneration = rows.Generation();
    m_shownSites.resize(rows.Count());
    for (size_t row = 0; row < rows.Count(); ++row)
        m_shownSites[row] = rows.SiteIndex(row);
    SelectSites(selected, focusedSite);
    m_restoringSelection = false;
    Refresh();
    m_accessible->RowsChanged();
}

std::vector<uint32_t> SiteListCtrl::SelectedSites(long& focusedSite) const
{
    std::vector<uint32_t> sites;
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        sites.push_back(m_shownSites[static_cast<size_t>(row)]);
    const long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    focusedSite = focused == -1 ? -1 : static_cast<long>(m_shownSites[static_cast<size_t>(focused)]);
    return sites;
}

void SiteListCtrl::SelectSites(const std::vector<uint32_t>& sites, long focusedSite)
{
    if (sites.empty() && focusedSite == -1)
        return;
    std::vector<long> rowOfSite(rows.SiteCount(), -1);
    for (size_t row = 0; row < m_shownSites.size(); ++row)
        rowOfSite[m_shownSites[row]] = static_cast<long>(row);
    long firstSelected = -1;
    for (const uint32_t site : sites) {
        const long row = rowOfSite[site];
        SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        firstSelected = firstSelected == -1 ? row : std::min(firstSelected, row);
    }
    const long focused = focusedSite == -1 ? -1 : rowOfSite[static_cast<size_t>(focusedSite)];
    if (focused != -1)
        SetItemState(focused, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    // The focused row is brought into view, or else the topmost selected row.
    const long shown = focused != -1 ? focused : firstSelected;
    if (shown != -1)
        EnsureVisible(shown);
}

bool SiteListCtrl::TryBefore(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (m_restoringSelection &&
        (type == wxEVT_LIST_ITEM_SELECTED || type == wxEVT_LIST_ITEM_DESELECTED || type == wxEVT_LIST_ITEM_FOCUSED))
        return true;
    return wxListCtrl::TryBefore(event);
}

void SiteListCtrl::SetHoveredRow(long row)
{
    const long before = m_hovered;
    m_hovered = row;
    // The old row may lie past the count after the rows shrank, so both rows are bounds-checked.
    if (before >= 0 && before < GetItemCount())
        RefreshItem(before);
    if (row >= 0 && row < GetItemCount())
        RefreshItem(row);
}

wxString SiteListCtrl::ModifiedText(int32_t seconds)
{
    if (seconds == 0)
        return _("Never");
    // The seconds are read as a time_t and formatted as local date and time.
    const wxDateTime when(static_cast<time_t>(seconds));
    return when.FormatDate() + wxS(" ") + when.FormatTime();
}

wxString SiteListCtrl::CellText(long row, long column) const
{
    if (row < 0 || static_cast<size_t>(row) >= rows.Count())
        return wxString();
    const Account& site = rows.Site(static_cast<size_t>(row));
    switch (column) {
    case SiteRows::Group:
        return ToWxString(site.attributes.Get("group"));
    case SiteRows::Name:
        return ToWxString(site.attributes.Get("name"));
    case SiteRows::Username:
        return ToWxString(SiteFacts::Username(site));
    case SiteRows::Password: {
        const std::string_view password = SiteFacts::Password(site);
        // A shared site's password stays masked even while passwords are shown.
        if (SiteFacts::Shared(site))
            return wxS("********");
        // An empty password shows as empty rather than stars. An unset passwordsShown counts as
        // hidden.
        if (password.empty() || (passwordsShown && passwordsShown()))
            return ToWxString(password);
        return wxS("********");
    }
    case SiteRows::Url:
        return ToWxString(site.attributes.Get("url"));
    case SiteRows::Modified:
        // Uses the parsed value SiteRows kept, not the attribute text.
        return ModifiedText(rows.LastTouch(static_cast<size_t>(row)));
    default:
        return wxString();
    }
}

wxString SiteListCtrl::OnGetItemText(long item, long column) const
{
    return CellText(item, column);
}

int SiteListCtrl::OnGetItemImage(long) const
{
    // Every row gets the same image.
    return defaultImage;
}

wxItemAttr* SiteListCtrl::OnGetItemAttr(long item) const
{
    if (item == m_hovered)
        return &m_hover;
    // Hover wins over the stripe, and odd rows take the stripe colour. The attributes are mutable
    // so this const method can return non-const pointers to them.
    return item % 2 ? &m_odd : &m_even;
}
