/*
 * Builds the open window's layout and wires its controls to virtual handlers that do nothing here,
 * so the subclass supplies all behaviour. The constructor stacks the banner, heading and sign-up
 * row, then the grid from BuildForm, then the Open and Cancel buttons. The grid has label and
 * field columns for email, password, data location and the remember options. Every control is a
 * child of one panel, which fills the frame. Each field column ends with a hidden error row from
 * ErrorRow; the subclass shows those rows later, and FitContent makes room for them.
 */
#include "ui/open/FBframeopen.h"

#include "app/ServiceUrl.h"
#include "ui/common/Accessible.h"
#include "ui/common/Icons.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

// A filter in the toolkit's "description|patterns" form. It is kept untranslated here and passed
// through wxGetTranslation where the picker is created.
const wxString FBframeopen::DataFileWildcard = wxS("Tessarin Encrypted Data File (*.xml;*.sxml)|*.xml;*.sxml");

namespace {

// Spacing in DIPs, used both between the grid's rows and columns and as the border around the
// whole form.
constexpr int FormGap = 10;
// Width in DIPs shared by the email combo and the password field, so their right edges line up.
constexpr int EmailWidth = 200;

wxString ServiceUrl(const wxString& path)
{
    return wxS("https://") + wxString(ServiceDomain) + path;
}

// A label in its default font made bold; the caller adds it to a sizer.
wxStaticText* BoldText(wxWindow* parent, const wxString& label)
{
    auto* text = new wxStaticText(parent, wxID_ANY, label);
    text->SetFont(text->GetFont().Bold());
    return text;
}

}  // namespace

FBframeopen::FBframeopen(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _("Open Encrypted Data"), wxDefaultPosition, wxSize(548, 453),
          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL | wxFRAME_FLOAT_ON_PARENT)
{
    // The size given to the base constructor is in raw pixels; this replaces it with the same size
    // scaled for the display. At 200% scaling that is 1096 by 906.
    SetSize(FromDIP(wxSize(548, 453)));
    // All controls are created on this panel, not on the frame, and wxTAB_TRAVERSAL on it lets Tab
    // move between them.
    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);

    banner = new wxStaticBitmap(panel, wxID_ANY, Icons::OpenBanner());
    Accessible::Name(banner, _("Tessarin"));
    panelSizer->Add(banner, 0, wxALL, FromDIP(5));

    headingText = BoldText(panel, _("Enter your Tessarin credentials and specify your data location."));
    panelSizer->Add(headingText, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(5));

    auto* signUpRow = new wxBoxSizer(wxHORIZONTAL);
    signUpText = BoldText(panel, _("If you do not have a Tessarin account,"));
    signUpRow->Add(signUpText, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    signUpLink =
        new wxHyperlinkCtrl(panel, wxID_ANY, _("click here to create one now!"), ServiceUrl(wxS("/?download=1")));
    signUpRow->Add(signUpLink, 0, wxALIGN_CENTER_VERTICAL);
    panelSizer->Add(signUpRow, 0, wxALL, FromDIP(5));

    BuildForm(panelSizer);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    openButton = new wxButton(panel, wxID_ANY, _("&Open"));
    openButton->SetToolTip(_("Open and decrypt my data"));
    // Makes Open the default button, so Enter in a field that does not handle Enter itself presses
    // Open.
    openButton->SetDefault();
    buttonRow->Add(openButton, 0, wxALL, FromDIP(5));
    cancelButton = new wxButton(panel, wxID_ANY, _("&Cancel"));
    cancelButton->SetToolTip(_("Do not open or decrypt my data and close this window"));
    buttonRow->Add(cancelButton, 0, wxALL, FromDIP(5));
    panelSizer->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(5));

    panel->SetSizer(panelSizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    // The minimum size is computed while every error row is still hidden, so showing errors later
    // can need FitContent to grow the window.
    SetMinSize(frameSizer->ComputeFittingWindowSize(this));
    Layout();

    // Binding runs last, so every control pointer ConnectEvents dereferences has been assigned by
    // then.
    ConnectEvents();
}

FBframeopen::~FBframeopen() = default;

// Both out-parameters are set before the return, so the caller's member pointers are filled as a
// side effect. The icon and text are hidden at once, and hidden windows take no room in a sizer,
// so the row adds no height until the text is shown. initialText is only a placeholder until the
// subclass replaces it.
wxSizer* FBframeopen::ErrorRow(wxStaticBitmap*& icon, wxStaticText*& text, const wxString& initialText)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    icon = new wxStaticBitmap(panel, wxID_ANY, Icons::Art(wxART_ERROR, wxART_OTHER));
    row->Add(icon, 0, wxALIGN_TOP | wxRIGHT, FromDIP(4));
    text = new wxStaticText(panel, wxID_ANY, initialText);
    row->Add(text, 0, wxALIGN_TOP);
    icon->Hide();
    text->Hide();
    return row;
}

void FBframeopen::BuildForm(wxSizer* parent)
{
    // Two columns: labels, then field columns. Column 1 is growable, so the fields widen with the
    // window while the labels keep their width.
    auto* form = new wxFlexGridSizer(2, FromDIP(FormGap), FromDIP(FormGap));
    form->AddGrowableCol(1);

    emailLabel = new wxStaticText(panel, wxID_ANY, _("Email"));
    form->Add(emailLabel);
    auto* emailColumn = new wxBoxSizer(wxVERTICAL);
    auto* emailRow = new wxBoxSizer(wxHORIZONTAL);
    // wxCB_SORT keeps the list alphabetical, so indices shift whenever an entry is added; the
    // subclass therefore looks entries up by string.
    emailCombo = new wxComboBox(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(EmailWidth), -1), 0,
        nullptr, wxCB_DROPDOWN | wxCB_SORT);
    emailRow->Add(emailCombo, 0, wxALIGN_CENTER_VERTICAL);
    removeEmailButton = new wxBitmapButton(panel, wxID_ANY, Icons::Art(wxART_DELETE, wxART_BUTTON));
    removeEmailButton->SetToolTip(_("Remove the currently selected email"));
    emailRow->Add(removeEmailButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(4));
    emailColumn->Add(emailRow);
    emailColumn->Add(ErrorRow(emailErrorIcon, emailErrorText, _("Email error text")), 0, wxTOP, FromDIP(2));
    form->Add(emailColumn, 0, wxEXPAND);

    passwordLabel = new wxStaticText(panel, wxID_ANY, _("Password"));
    form->Add(passwordLabel);
    auto* passwordColumn = new wxBoxSizer(wxVERTICAL);
    auto* passwordRow = new wxBoxSizer(wxHORIZONTAL);
    passwordText =
        new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(EmailWidth), -1), wxTE_PASSWORD);
    passwordText->SetToolTip(_("Enter your Tessarin master password"));
    passwordRow->Add(passwordText, 0, wxALIGN_CENTER_VERTICAL);
    forgotPasswordLink =
        new wxHyperlinkCtrl(panel, wxID_ANY, _("Forgot your password?"), ServiceUrl(wxS("/forgot.php")));
    passwordRow->Add(forgotPasswordLink, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(8));
    passwordColumn->Add(passwordRow);
    passwordColumn->Add(ErrorRow(passwordErrorIcon, passwordErrorText, _("Password error text")), 0, wxTOP, FromDIP(2));
    form->Add(passwordColumn, 0, wxEXPAND);

    // Converted once because the domain appears in both the radio's label and its tooltip.
    const wxString domain(ServiceDomain);
    locationLabel = new wxStaticText(panel, wxID_ANY, _("Data Location"));
    form->Add(locationLabel);
    auto* locationColumn = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP starts a new radio group, so this button and fileRadio exclude each other.
    serviceRadio = new wxRadioButton(
        panel, wxID_ANY, wxS("  ") + _("Load my data from ") + domain, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    serviceRadio->SetToolTip(_("Selecting this option will download your encrypted data\nfrom ") + domain +
        _(" and decrypt it locally on your computer.\nAn Internet connection is required to use this option."));
    locationColumn->Add(serviceRadio, 0, wxBOTTOM, FromDIP(4));
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRadio = new wxRadioButton(panel, wxID_ANY, _("  Load my data from a file on my computer"));
    fileRadio->SetToolTip(_("Selecting this option will load your data from a file on your hard drive or USB key "
                            "and decrypt it locally on your computer.  An Internet connection is not required to "
                            "use this option."));
    fileRow->Add(fileRadio, 0, wxALIGN_CENTER_VERTICAL);
    // GTK's own file chooser button builds a whole file dialog up front,
    // the costliest part of the window and on the way to the user's first
    // window; the toolkit's plain browse button opens one only when pressed.
    // Asking for its text field is what selects it; the field is not shown
    // (the data-file list below is the field).
    filePicker = new wxFilePickerCtrl(panel, wxID_ANY, wxString(), _("Specify the location of your data file"),
        wxGetTranslation(DataFileWildcard), wxDefaultPosition, wxDefaultSize,
        wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
    // With the text field hidden, the picker still holds the path, which the subclass reads with
    // GetPath and sets with SetPath.
    filePicker->GetTextCtrl()->Hide();
    // Keeps the browse button at its natural size instead of stretching it across the row.
    filePicker->SetPickerCtrlGrowable(false);
    filePicker->SetToolTip(_("Specify or browse for your encrypted data file on your computer"));
    fileRow->Add(filePicker, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(8));
    locationColumn->Add(fileRow, 0, wxBOTTOM, FromDIP(4));
    auto* dataFileRow = new wxBoxSizer(wxHORIZONTAL);
    dataFileCombo = new wxComboBox(
        panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_DROPDOWN | wxCB_SORT);
    dataFileCombo->SetToolTip(_("Specify the location of your data file"));
    // Proportion 1 gives the data-file list all the row width left over after the remove button.
    dataFileRow->Add(dataFileCombo, 1, wxALIGN_CENTER_VERTICAL);
    removeDataFileButton = new wxBitmapButton(panel, wxID_ANY, Icons::Art(wxART_DELETE, wxART_BUTTON));
    removeDataFileButton->SetToolTip(_("Remove the currently selected data location"));
    dataFileRow->Add(removeDataFileButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(4));
    locationColumn->Add(dataFileRow, 0, wxEXPAND);
    locationColumn->Add(
        ErrorRow(dataFileErrorIcon, dataFileErrorText, _("Filepicker error text")), 0, wxTOP, FromDIP(2));
    form->Add(locationColumn, 1, wxEXPAND);

    rememberLabel = new wxStaticText(panel, wxID_ANY, _("Remember?"));
    form->Add(rememberLabel);
    auto* rememberColumn = new wxBoxSizer(wxVERTICAL);
    rememberEmailCheck = new wxCheckBox(panel, wxID_ANY, _("Remember my email"));
    rememberEmailCheck->SetToolTip(_("If checked, your email will be automatically filled on next use"));
    rememberColumn->Add(rememberEmailCheck, 0, wxBOTTOM, FromDIP(2));
    rememberPasswordCheck = new wxCheckBox(panel, wxID_ANY, _("Remember my password"));
    rememberPasswordCheck->SetToolTip(_("If checked, your password will be automatically filled on next use"));
    rememberColumn->Add(rememberPasswordCheck, 0, wxBOTTOM, FromDIP(2));
    rememberLocationCheck = new wxCheckBox(panel, wxID_ANY, _("Remember my data location"));
    rememberLocationCheck->SetToolTip(_("If checked, your data location will be automatically filled on next use"));
    rememberColumn->Add(rememberLocationCheck);
    form->Add(rememberColumn);

    // The form gets proportion 1 in the panel's sizer, so extra window height goes to it rather
    // than to the banner or the buttons.
    parent->Add(form, 1, wxEXPAND | wxALL, FromDIP(FormGap));
    // Runs once every control it names exists.
    NameControls();

    // Each label stands level with the first control of its row; an error
    // text below a field makes the row taller without moving the label.
    const std::pair<wxStaticText*, wxWindow*> rows[] = {{emailLabel, emailCombo}, {passwordLabel, passwordText},
        {locationLabel, serviceRadio}, {rememberLabel, rememberEmailCheck}};
    // Worked example: with a combo 25 pixels high and a label 17 high, the border is (25 - 17) / 2
    // = 4, so the label sits 4 pixels below the top of its row, level with the combo's text.
    // std::max keeps the border at 0 when the label is the taller of the two.
    for (const auto& row : rows) {
        wxSizerItem* item = form->GetItem(row.first);
        item->SetFlag(wxALIGN_RIGHT | wxALIGN_TOP | wxTOP);
        item->SetBorder(std::max(0, (row.second->GetBestSize().y - row.first->GetBestSize().y) / 2));
    }
}

void FBframeopen::NameControls()
{
    Accessible::Label(emailLabel, emailCombo);
    Accessible::Label(passwordLabel, passwordText);
    Accessible::Label(locationLabel, dataFileCombo);
    Accessible::Name(removeEmailButton, _("Remove email"));
    Accessible::Name(removeDataFileButton, _("Remove data location"));
    Accessible::Name(filePicker, _("Browse for your data file"));
}

// Only ever grows the window: each dimension becomes the larger of the current and the fitting
// size, so a window the user enlarged keeps its size. From 548x453 with a fitting size of 548x480
// the result is 548x480; a fitting size of 500x400 changes nothing, but Layout still runs so rows
// just shown or hidden are placed.
void FBframeopen::FitContent()
{
    const wxSize fitting = GetSizer()->ComputeFittingWindowSize(this);
    const wxSize size = GetSize();
    if (fitting.x > size.x || fitting.y > size.y)
        SetSize(wxSize(std::max(fitting.x, size.x), std::max(fitting.y, size.y)));
    Layout();
}

void FBframeopen::ConnectEvents()
{
    // The base OnClose neither skips the event nor destroys the window, so closing has no effect
    // unless a subclass acts.
    Bind(wxEVT_CLOSE_WINDOW, &FBframeopen::OnClose, this);
    signUpLink->Bind(wxEVT_HYPERLINK, &FBframeopen::OnSignUp, this);
    emailCombo->Bind(wxEVT_COMBOBOX, &FBframeopen::OnEmailSelected, this);
    // The base focus handlers call Skip, so the toolkit's own focus handling still runs unless an
    // override drops that call.
    emailCombo->Bind(wxEVT_SET_FOCUS, &FBframeopen::OnEmailFocus, this);
    removeEmailButton->Bind(wxEVT_BUTTON, &FBframeopen::OnRemoveEmail, this);
    passwordText->Bind(wxEVT_CHAR, &FBframeopen::OnPasswordChar, this);
    passwordText->Bind(wxEVT_SET_FOCUS, &FBframeopen::OnPasswordFocus, this);
    forgotPasswordLink->Bind(wxEVT_HYPERLINK, &FBframeopen::OnForgotPassword, this);
    serviceRadio->Bind(wxEVT_RADIOBUTTON, &FBframeopen::OnLoadFromService, this);
    fileRadio->Bind(wxEVT_RADIOBUTTON, &FBframeopen::OnLoadFromFile, this);
    filePicker->Bind(wxEVT_FILEPICKER_CHANGED, &FBframeopen::OnFilePicked, this);
    // Bound on the inner browse button because focus lands there, not on the composite picker.
    filePicker->GetPickerCtrl()->Bind(wxEVT_SET_FOCUS, &FBframeopen::OnFilePickerFocus, this);
    dataFileCombo->Bind(wxEVT_SET_FOCUS, &FBframeopen::OnDataFileFocus, this);
    removeDataFileButton->Bind(wxEVT_BUTTON, &FBframeopen::OnRemoveDataFile, this);
    rememberEmailCheck->Bind(wxEVT_CHECKBOX, &FBframeopen::OnRememberEmail, this);
    rememberPasswordCheck->Bind(wxEVT_CHECKBOX, &FBframeopen::OnRememberPassword, this);
    openButton->Bind(wxEVT_BUTTON, &FBframeopen::OnOpen, this);
    cancelButton->Bind(wxEVT_BUTTON, &FBframeopen::OnCancel, this);
}
