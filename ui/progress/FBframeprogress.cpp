/*
 * Builds the progress window: a panel with the banner bitmap above a gauge inside an unlabelled
 * static box. The window is sized to its content and centred.
 */
#include "ui/progress/FBframeprogress.h"

#include "ui/common/Accessible.h"
#include "ui/common/Icons.h"

#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

FBframeprogress::FBframeprogress(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxS("Fobbet"), wxDefaultPosition, wxDefaultSize,
          wxCLIP_CHILDREN | wxTAB_TRAVERSAL | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT, wxS("frame"))
{
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxS("panel"));

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    bitmap = new wxStaticBitmap(
        panel, wxID_ANY, Icons::ProgressBanner(), wxDefaultPosition, wxDefaultSize, 0, wxS("staticBitmap"));
    // The bitmap carries no text, so it is given an accessible name.
    Accessible::Name(bitmap, _("Tessarin"));
    panelSizer->Add(bitmap, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, FromDIP(5));

    auto* group = new wxStaticBoxSizer(
        new wxStaticBox(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxS("groupBox")), wxVERTICAL);
    // The range is 100. The height is fixed at 20 DIP and the sizer sets the width. The gauge is a
    // child of the static box, not of the panel.
    gauge = new wxGauge(group->GetStaticBox(), wxID_ANY, 100, wxDefaultPosition, wxSize(-1, FromDIP(20)),
        wxGA_HORIZONTAL, wxDefaultValidator, wxS("gauge"));
    gauge->SetValue(0);
    gauge->SetToolTip(_("Please wait..."));
    // Proportion 1 with wxEXPAND makes the gauge stretch across the group.
    group->Add(gauge, 1, wxALL | wxEXPAND, FromDIP(5));
    panelSizer->Add(group, 1, wxALL | wxEXPAND, FromDIP(5));

    panel->SetSizer(panelSizer);
    // The panel is fitted first and then the frame, so the frame takes the minimum size of its
    // content.
    panelSizer->Fit(panel);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
    // Centring comes after sizing, so it uses the final size.
    Centre(wxBOTH);
}
