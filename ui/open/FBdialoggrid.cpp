/*
 * Builds the controls of the grid dialog: a picture, the instruction and refused-answer texts, a
 * row of four labelled one-character masked cells with an Authenticate button, and the lost-grid
 * link. The cells, labels, button and link are kept in members that Dialoggrid's constructor and
 * handlers use. Their events are bound to virtual handlers that Dialoggrid overrides, and Escape
 * closes the dialog.
 */
#include "ui/open/FBdialoggrid.h"

#include "app/ServiceUrl.h"
#include "ui/common/Accessible.h"
#include "ui/common/Icons.h"
#include "ui/common/KeyboardNavigation.h"
#include "ui/common/WindowSizing.h"
#include "ui/open/RefusedAnswerText.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

FBdialoggrid::FBdialoggrid(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Grid Multifactor Authentication"), wxDefaultPosition, wxSize(730, 300),
          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP)
{
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    picture = new wxStaticBitmap(this, wxID_ANY, Icons::GridPicture());
    Accessible::Name(picture, _("Grid"));
    columns->Add(picture, 0, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(10));

    auto* right = new wxBoxSizer(wxVERTICAL);
    instructionText = new wxStaticText(
        this, wxID_ANY, _("For each coordinate listed below, find the value on your grid and enter the value."));
    right->Add(instructionText, 0, wxBOTTOM, FromDIP(12));

    refusedText = new RefusedAnswerText(this);
    right->Add(refusedText, 0, wxBOTTOM, FromDIP(8));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    icon = new wxStaticBitmap(this, wxID_ANY, Icons::OtpIcon());
    Accessible::Name(icon, _("One time password"));
    row->Add(icon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    // Placeholders that Dialoggrid replaces with the challenge's coordinates.
    const wxString initialLabels[] = {wxS("A0"), wxS("B0"), wxS("C0"), wxS("D0")};
    for (size_t i = 0; i < cells.size(); ++i) {
        labels[i] = new wxStaticText(this, wxID_ANY, initialLabels[i]);
        row->Add(labels[i], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
        cells[i] =
            new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(30), -1), wxTE_PASSWORD);
        // One character per cell. Together with the text handlers, typing a character moves the
        // focus to the next cell.
        cells[i]->SetMaxLength(1);
        Accessible::Label(labels[i], cells[i]);
        row->Add(cells[i], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(12));
    }
    // Only the first cell has a tooltip.
    cells[0]->SetToolTip(_("Enter your one time password here"));
    authenticateButton = new wxButton(this, wxID_ANY, _("&Authenticate"));
    authenticateButton->SetToolTip(_("Authenticate your one time password"));
    row->Add(authenticateButton, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(row, 0, wxBOTTOM, FromDIP(16));

    // The link target here is only the service's root. What opens on a click is decided by the
    // bound OnLostDevice.
    lostDeviceLink =
        new wxHyperlinkCtrl(this, wxID_ANY, _("If you lost your grid, click here to disable grid authentication"),
            wxS("https://") + wxString(ServiceDomain));
    right->Add(lostDeviceLink);

    columns->Add(right, 1, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(10));
    WindowSizing::FitAtLeast(*this, columns, wxSize(730, 300));

    // Bound through FBdialoggrid's member pointers; because Dialoggrid overrides these handlers,
    // the calls reach Dialoggrid's versions. The handlers are numbered from 1, so cells[0]
    // triggers OnCell1Text.
    cells[0]->Bind(wxEVT_TEXT, &FBdialoggrid::OnCell1Text, this);
    cells[1]->Bind(wxEVT_TEXT, &FBdialoggrid::OnCell2Text, this);
    cells[2]->Bind(wxEVT_TEXT, &FBdialoggrid::OnCell3Text, this);
    cells[3]->Bind(wxEVT_TEXT, &FBdialoggrid::OnCell4Text, this);
    authenticateButton->Bind(wxEVT_BUTTON, &FBdialoggrid::OnAuthenticate, this);
    lostDeviceLink->Bind(wxEVT_HYPERLINK, &FBdialoggrid::OnLostDevice, this);
    // Escape does what the close box does.
    KeyboardNavigation::OnEscape(this, [this] { Close(); });
}
