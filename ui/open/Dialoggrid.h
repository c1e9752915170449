#pragma once

#include "ui/open/FBdialoggrid.h"

#include <wx/string.h>

// Asks for the four grid values of a challenge. The challenge's first four
// coordinates replace the cell labels; each typed value moves the focus on.
class Dialoggrid : public FBdialoggrid {
public:
    static const wxString LostDevicePage;  // "/griddisable.php?cmd=sendemail&username="

    // accountName empty: created for a data file, no lost-grid link. The
    // dialog belongs to parent, the window that asks.
    Dialoggrid(const wxString& accountName, const wxString& challenge, wxWindow* parent = nullptr);

    bool IsGridComplete() const;
    // Each cell's value followed by ",", the last one too.
    wxString GetGridResponse() const;
    wxString Cell(size_t index) const;
    wxString LostDeviceUrl() const;

    const wxString accountName;

protected:
    void OnCell1Text(wxCommandEvent& event) override;
    void OnCell2Text(wxCommandEvent& event) override;
    void OnCell3Text(wxCommandEvent& event) override;
    void OnCell4Text(wxCommandEvent& event) override;
    void OnAuthenticate(wxCommandEvent& event) override;
    void OnLostDevice(wxHyperlinkEvent& event) override;
};
