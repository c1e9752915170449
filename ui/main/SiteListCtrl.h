#pragma once

#include "ui/main/SiteRows.h"

class ListAccessible;

#include <wx/listctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The site list: a virtual report list over a SiteRows index, so filling it
// with tens of thousands of sites costs no more than setting its row count.
// Texts, images, stripes and the hovered row are given as rows are drawn.
class SiteListCtrl : public wxListCtrl {
public:
    SiteListCtrl(wxWindow* parent, long style);
    ~SiteListCtrl() override;

    SiteRows rows;
    // Whether the Password column shows the passwords.
    std::function<bool()> passwordsShown;
    int defaultImage = -1;

    // Shows the rows as they are now. Rows replaced since they were last
    // shown start with no selection; rows only sorted keep their selected
    // sites selected and the focused one focused and in view, as a list
    // sort does.
    void ShowRows();
    // Shows no rows, holds no vault, and drops every text the list gave
    // out and the rows it drew.
    void Clear();
    // What the rows show changed (the passwords were shown or hidden).
    void TextsChanged();
    // The hovered row (-1 for none), painted with the hover colour.
    void SetHoveredRow(long row);
    // Takes the colours of the desktop theme, which has changed.
    void ApplyThemeColours();
    long HoveredRow() const { return m_hovered; }

    // The cell's text as shown.
    wxString CellText(long row, long column) const;
    // The Modified text: "Never" for 0, else the local date and time.
    static wxString ModifiedText(int32_t seconds);

protected:
    // While a sort puts the selection back, the list's selection events are
    // not passed on: the same sites stay selected.
    bool TryBefore(wxEvent& event) override;
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    // The rows' stripes and hover colour, from the desktop theme.
    void TakeThemeColours();
    // The selected sites (vault indices) and the focused one (-1: none) of
    // the rows as they were last shown.
    std::vector<uint32_t> SelectedSites(long& focusedSite) const;
    void SelectSites(const std::vector<uint32_t>& sites, long focusedSite);

    std::unique_ptr<ListAccessible> m_accessible;
    mutable wxItemAttr m_odd;
    mutable wxItemAttr m_even;
    mutable wxItemAttr m_hover;
    long m_hovered = -1;
    // What the rows held when they were last shown.
    std::vector<uint32_t> m_shownSites;
    uint64_t m_shownGeneration = 0;
    bool m_restoringSelection = false;
};
