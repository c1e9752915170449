/*
 * Shows a grid challenge and collects one character for each of four cells. The constructor
 * relabels the cells with the challenge's coordinates and hides the lost-grid link when there is
 * no account. Each cell's text change moves the focus to the next cell, the last one to
 * Authenticate, which ends the dialog with wxID_OK. After that the caller checks IsGridComplete
 * and reads GetGridResponse or Cell.
 */
#include "ui/open/Dialoggrid.h"

#include "app/BrowserInfo.h"
#include "ui/common/Accessible.h"
#include "ui/common/Icons.h"
#include "ui/open/LostDeviceUrl.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

const wxString Dialoggrid::LostDevicePage = wxS("/griddisable.php?cmd=sendemail&username=");

Dialoggrid::Dialoggrid(const wxString& accountName, const wxString& challenge, wxWindow* parent)
    : FBdialoggrid(parent), accountName(accountName)
{
    SetIcons(Icons::FrameIcons());
    if (accountName.empty())
        lostDeviceLink->Hide();
    // Runs of blanks count as one separator; pieces past the fourth are ignored.
    wxStringTokenizer pieces(challenge, wxS(" "), wxTOKEN_STRTOK);
    // Fewer than four pieces leave the remaining cells with their initial labels A0 to D0; e.g.
    // "A1 B2" relabels only the first two.
    for (size_t i = 0; i < labels.size() && pieces.HasMoreTokens(); ++i) {
        labels[i]->SetLabel(pieces.GetNextToken());
        // Done again after the label text changes, so that each cell keeps its label.
        Accessible::Label(labels[i], cells[i]);
    }
    Layout();
}

bool Dialoggrid::IsGridComplete() const
{
    for (const wxTextCtrl* cell : cells) {
        // Each cell holds at most one character, so the grid is complete when no cell is empty.
        if (cell->IsEmpty())
            return false;
    }
    return true;
}

wxString Dialoggrid::GetGridResponse() const
{
    wxString response;
    // E.g. cells 7, 3, 9 and 1 give "7,3,9,1,".
    for (const wxTextCtrl* cell : cells)
        response += cell->GetValue() + wxS(",");
    return response;
}

wxString Dialoggrid::Cell(size_t index) const
{
    // at throws std::out_of_range for an index past the last cell.
    return cells.at(index)->GetValue();
}

wxString Dialoggrid::LostDeviceUrl() const
{
    return ::LostDeviceUrl(LostDevicePage, accountName);
}

void Dialoggrid::OnCell1Text(wxCommandEvent&)
{
    // OnCell1Text handles cells[0], so each handler moves the focus one cell on. It runs on any
    // change of the text, clearing included.
    cells[1]->SetFocus();
}

void Dialoggrid::OnCell2Text(wxCommandEvent&)
{
    cells[2]->SetFocus();
}

void Dialoggrid::OnCell3Text(wxCommandEvent&)
{
    cells[3]->SetFocus();
}

void Dialoggrid::OnCell4Text(wxCommandEvent&)
{
    authenticateButton->SetFocus();
}

void Dialoggrid::OnAuthenticate(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void Dialoggrid::OnLostDevice(wxHyperlinkEvent&)
{
    OpenUrlInBrowser(LostDeviceUrl());
}
