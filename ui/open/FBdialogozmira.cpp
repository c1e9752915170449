/*
 * Builds the one-time-password dialog. The left column holds a picture; the right column stacks
 * two instruction lines, the refusal notice, a row with an icon, a masked field and an
 * Authenticate button, and a link to the service's domain. Spacing goes through FromDIP, so it
 * scales with the display. The window is fitted to its contents and kept at least 730 by 300.
 * Enter in the field and a click on the button reach separate virtual handlers, so a subclass can
 * treat both as a submission.
 */
#include "ui/open/FBdialogozmira.h"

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

// wxSTAY_ON_TOP keeps the dialog above other windows. The 730 by 300 given here is passed again to
// FitAtLeast below as the floor for the fitted size.
FBdialogozmira::FBdialogozmira(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Ozmira Multifactor Authentication"), wxDefaultPosition, wxSize(730, 300),
          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP)
{
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    picture = new wxStaticBitmap(this, wxID_ANY, Icons::OzmiraPicture());
    Accessible::Name(picture, _("Ozmira"));
    columns->Add(picture, 0, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(10));

    auto* right = new wxBoxSizer(wxVERTICAL);
    instructionText1 =
        new wxStaticText(this, wxID_ANY, _("1. Run the Tessarin Ozmira application to generate a one time password"));
    right->Add(instructionText1, 0, wxBOTTOM, FromDIP(6));
    instructionText2 = new wxStaticText(
        this, wxID_ANY, _("2. Paste the one time password in the input box below and click 'Authenticate'"));
    right->Add(instructionText2, 0, wxBOTTOM, FromDIP(12));

    // Frameopen's AskSecondFactor calls Reveal on this notice only when the previous answer was
    // refused. Its slot sits between the instructions and the entry row.
    refusedText = new RefusedAnswerText(this);
    right->Add(refusedText, 0, wxBOTTOM, FromDIP(8));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    icon = new wxStaticBitmap(this, wxID_ANY, Icons::OtpIcon());
    Accessible::Name(icon, _("One time password"));
    row->Add(icon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    // wxTE_PROCESS_ENTER makes Enter raise wxEVT_TEXT_ENTER on the field instead of being left to
    // the dialog. wxTE_PASSWORD masks the typed characters. The width of 400 is scaled with
    // FromDIP, and -1 leaves the height to the toolkit.
    otpText = new wxTextCtrl(
        this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(400), -1), wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    otpText->SetToolTip(_("Enter your one time password here"));
    Accessible::Name(otpText, _("One time password"));
    row->Add(otpText, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    authenticateButton = new wxButton(this, wxID_ANY, _("&Authenticate"));
    authenticateButton->SetToolTip(_("Authenticate your one time password"));
    row->Add(authenticateButton, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(row, 0, wxBOTTOM, FromDIP(16));

    lostDeviceLink = new wxHyperlinkCtrl(this, wxID_ANY,
        _("If you lost your Ozmira device, click here to disable Ozmira\n authentication"),
        wxS("https://") + wxString(ServiceDomain));
    right->Add(lostDeviceLink);

    columns->Add(right, 1, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(10));
    WindowSizing::FitAtLeast(*this, columns, wxSize(730, 300));

    // Enter and the button are bound to different handlers, both empty in this class, so the
    // subclass decides what each does.
    otpText->Bind(wxEVT_TEXT_ENTER, &FBdialogozmira::OnOtpEnter, this);
    authenticateButton->Bind(wxEVT_BUTTON, &FBdialogozmira::OnAuthenticate, this);
    lostDeviceLink->Bind(wxEVT_HYPERLINK, &FBdialogozmira::OnLostDevice, this);
    // Escape does what the close box does.
    KeyboardNavigation::OnEscape(this, [this] { Close(); });
}
