/*
 * Builds the hardware-key dialog. A picture sits on the left; on the right come three instruction
 * lines, the refusal notice, a row with an icon and a masked field, and a link to the service's
 * domain. Unlike the password dialog it has no button: the only submission event this layout wires
 * up is the Enter that reaches the field, bound to OnOtpEnter. The window is fitted to its
 * contents and kept at least 730 by 300.
 */
#include "ui/open/FBdialogyubikey.h"

#include "app/ServiceUrl.h"
#include "ui/common/Accessible.h"
#include "ui/common/Icons.h"
#include "ui/common/KeyboardNavigation.h"
#include "ui/common/WindowSizing.h"
#include "ui/open/RefusedAnswerText.h"

#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

FBdialogyubikey::FBdialogyubikey(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("YubiKey Multifactor Authentication"), wxDefaultPosition, wxSize(730, 300),
          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP)
{
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    picture = new wxStaticBitmap(this, wxID_ANY, Icons::YubiKeyPicture());
    Accessible::Name(picture, _("YubiKey"));
    columns->Add(picture, 0, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(10));

    auto* right = new wxBoxSizer(wxVERTICAL);
    instructionText1 = new wxStaticText(
        this, wxID_ANY, _("1. Insert your YubiKey in the USB-port with the USB-contact facing upward"));
    right->Add(instructionText1, 0, wxBOTTOM, FromDIP(6));
    instructionText2 =
        new wxStaticText(this, wxID_ANY, _("2. Wait until your YubiKey touch-button shines with a steady light"));
    right->Add(instructionText2, 0, wxBOTTOM, FromDIP(6));
    instructionText3 = new wxStaticText(this, wxID_ANY, _("3. Hold your fingertip on the touch-button for 2 seconds"));
    right->Add(instructionText3, 0, wxBOTTOM, FromDIP(12));

    refusedText = new RefusedAnswerText(this);
    right->Add(refusedText, 0, wxBOTTOM, FromDIP(8));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    icon = new wxStaticBitmap(this, wxID_ANY, Icons::YubiKeyIcon());
    Accessible::Name(icon, _("One time password"));
    row->Add(icon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    otpText = new wxTextCtrl(
        this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(400), -1), wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    // The field accepts at most 44 characters; typing or pasting beyond that is cut off by the
    // control.
    otpText->SetMaxLength(44);
    Accessible::Name(otpText, _("One time password"));
    // No right border here, unlike the password dialog's field, because nothing follows the field
    // in this row.
    row->Add(otpText, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(row, 0, wxBOTTOM, FromDIP(16));

    lostDeviceLink = new wxHyperlinkCtrl(this, wxID_ANY,
        _("If you lost your YubiKey device, click here to disable YubiKey authentication"),
        wxS("https://") + wxString(ServiceDomain));
    right->Add(lostDeviceLink);

    columns->Add(right, 1, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(10));
    WindowSizing::FitAtLeast(*this, columns, wxSize(730, 300));

    // This is the only submission path wired up here; besides it, only the link, Escape and the
    // close box respond.
    otpText->Bind(wxEVT_TEXT_ENTER, &FBdialogyubikey::OnOtpEnter, this);
    lostDeviceLink->Bind(wxEVT_HYPERLINK, &FBdialogyubikey::OnLostDevice, this);
    // Escape does what the close box does.
    KeyboardNavigation::OnEscape(this, [this] { Close(); });
}
