#include "ui/main/SiteListCtrl.h"

#include "ui/main/SiteFacts.h"
#include "vault/VaultData.h"

#include <wx/datetime.h>

SiteListCtrl::SiteListCtrl(wxWindow* parent, long style)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxLC_VIRTUAL)
{
    m_odd.SetBackgroundColour(wxColour(0xf2, 0xf2, 0xf2));
    m_even.SetBackgroundColour(*wxWHITE);
    m_hover.SetBackgroundColour(wxColour(0xce, 0xce, 0xf7));
}

void SiteListCtrl::ShowRows()
{
    if (GetItemCount() > 0)
        SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    SetItemCount(static_cast<long>(rows.Count()));
    Refresh();
}

// Deleting the items also drops the list's cache of the row last drawn.
void SiteListCtrl::Forget()
{
    m_hovered = -1;
    DeleteAllItems();
    rows.Reset(nullptr);
    SetItemCount(0);
    Refresh();
}

void SiteListCtrl::SetHoveredRow(long row)
{
    const long before = m_hovered;
    m_hovered = row;
    if (before >= 0 && before < GetItemCount())
        RefreshItem(before);
    if (row >= 0 && row < GetItemCount())
        RefreshItem(row);
}

wxString SiteListCtrl::ModifiedText(int32_t seconds)
{
    if (seconds == 0)
        return _("Never");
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
        if (SiteFacts::Shared(site))
            return wxS("********");
        if (password.empty() || (passwordsShown && passwordsShown()))
            return ToWxString(password);
        return wxS("********");
    }
    case SiteRows::Url:
        return ToWxString(site.attributes.Get("url"));
    case SiteRows::Modified:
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
    return defaultImage;
}

wxItemAttr* SiteListCtrl::OnGetItemAttr(long item) const
{
    if (item == m_hovered)
        return &m_hover;
    return item % 2 ? &m_odd : &m_even;
}
