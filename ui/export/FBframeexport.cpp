/*
 * Builds the export window: its controls, a two-column form laid out with sizers, and the
 * connection of each control's event to a member handler. Everything is created in the constructor
 * in the order it appears on screen; the handlers are connected only after all controls exist and
 * disconnected again in the destructor through the same list. The window floats on its parent and
 * starts on the encrypted type with the location remembered.
 */
#include "ui/export/FBframeexport.h"

#include "ui/common/Accessible.h"
#include "ui/common/EventBinding.h"
#include "ui/common/Icons.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Shown both beside its radio button and as that button's tooltip.
const wxString EncryptedHelp = _("Your data will be protected against theft by encrypting\nthe exported file with "
                                 "your Tessarin master password.");
const wxString CsvHelp = _("Your data will NOT be protected against theft and will\nbe readable by anyone with "
                           "access to the exported file.");
const wxString PickerWildcard = _("Tessarin Exported Data File (*.*)|*.*");

// In device-independent pixels; FromDIP scales it to the screen, and the form's other spacings are
// multiples of it.
constexpr int Gap = 5;

}  // namespace

FBframeexport::FBframeexport(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _("Export Your Data"), wxDefaultPosition, wxDefaultSize,
          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL | wxFRAME_FLOAT_ON_PARENT)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    const int gap = FromDIP(Gap);

    // Labels go right-aligned in the left column, controls in the right one, which alone grows
    // when the window is widened; rows are gap apart, columns twice that.
    auto* form = new wxFlexGridSizer(2, gap, 2 * gap);
    form->AddGrowableCol(1);
    // A row with a label or, when label is empty, none; its label.
    auto addRow = [&](const wxString& label, wxWindow* control, int indent = 0) -> wxStaticText* {
        wxStaticText* text = nullptr;
        // The grid fills cells in order, so an unlabelled row still needs a left cell to keep its
        // control in the right column.
        if (label.empty()) {
            form->AddSpacer(0);
        } else {
            text = new wxStaticText(panel, wxID_ANY, label);
            form->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        }
        form->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, indent);
        return text;
    };
    // An error line's left cell is an empty sizer, which counts as hidden: the
    // row takes no room, gaps included, while its error is hidden.
    auto addSizerRow = [&](wxSizer* line) {
        form->Add(new wxBoxSizer(wxHORIZONTAL));
        form->Add(line, 0, wxEXPAND);
    };

    // wxRB_GROUP starts the group that csvRadio joins, so choosing one clears the other.
    encryptedRadio = new wxRadioButton(
        panel, wxID_ANY, _("  Export an encrypted copy of your data"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    encryptedRadio->SetToolTip(EncryptedHelp);
    encryptedText = new wxStaticText(panel, wxID_ANY, EncryptedHelp);
    csvRadio = new wxRadioButton(panel, wxID_ANY, _("  Export a plain text copy of your data in CSV format"));
    csvRadio->SetToolTip(CsvHelp);
    csvText = new wxStaticText(panel, wxID_ANY, CsvHelp);
    encryptedRadio->SetValue(true);
    // The explanations start where the radio buttons' texts start.
    const wxString encryptedLabel = encryptedRadio->GetLabel();
    // The radio's best width minus its label's width leaves the indicator and its spacing; adding
    // the width of the label's two leading spaces lands on the first letter. With a best width of
    // 300, a label of 270 and spaces of 8, the explanations are indented by 38 pixels.
    const int indent = encryptedRadio->GetBestSize().x - encryptedRadio->GetTextExtent(encryptedLabel).x +
        encryptedRadio->GetTextExtent(encryptedLabel.substr(0, 2)).x;
    addRow(_("Protected?"), encryptedRadio);
    addRow(wxString(), encryptedText, indent);
    addRow(wxString(), csvRadio);
    addRow(wxString(), csvText, indent);

    passwordField =
        new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(200), -1), wxTE_PASSWORD);
    passwordField->SetToolTip(_("Enter your Tessarin master password"));
    // addRow returns the label it created, which is tied to the field for screen readers.
    Accessible::Label(addRow(_("Password"), passwordField), passwordField);
    passwordErrorIcon = new wxStaticBitmap(panel, wxID_ANY, Icons::Art(wxART_ERROR, wxART_OTHER));
    passwordErrorText = new wxStaticText(panel, wxID_ANY, _("Password error text"));
    auto* passwordError = new wxBoxSizer(wxHORIZONTAL);
    passwordError->Add(passwordErrorIcon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    passwordError->Add(passwordErrorText, 1, wxALIGN_CENTER_VERTICAL);
    addSizerRow(passwordError);

    // wxCB_SORT keeps the entries in alphabetical order, not in the order they are added.
    locationCombo = new wxComboBox(
        panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_DROPDOWN | wxCB_SORT);
    locationCombo->SetToolTip(_("Specify or browse for the file where your data should be saved"));
    removeButton = new wxBitmapButton(panel, wxID_ANY, Icons::Art(wxART_DELETE, wxART_BUTTON));
    removeButton->SetToolTip(_("Remove the currently selected data location"));
    filePicker = new wxFilePickerCtrl(panel, wxID_ANY, wxString(), _("Export Your Data"), PickerWildcard,
        wxDefaultPosition, wxDefaultSize, wxFLP_SAVE);
    filePicker->SetToolTip(_("Specify or browse for your encrypted data file on your computer"));
    auto* location = new wxBoxSizer(wxHORIZONTAL);
    location->Add(locationCombo, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    location->Add(removeButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    location->Add(filePicker, 0, wxALIGN_CENTER_VERTICAL);
    auto* locationLabel = new wxStaticText(panel, wxID_ANY, _("Location"));
    Accessible::Label(locationLabel, locationCombo);
    Accessible::Name(removeButton, _("Remove data location"));
    Accessible::Name(filePicker, _("Browse for the export file"));
    // Built by hand rather than with addRow, since the right cell is a sizer holding three
    // controls, not one window.
    form->Add(locationLabel, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    form->Add(location, 0, wxEXPAND);
    locationErrorIcon = new wxStaticBitmap(panel, wxID_ANY, Icons::Art(wxART_ERROR, wxART_OTHER));
    locationErrorText = new wxStaticText(panel, wxID_ANY, _("Filepicker error text"));
    auto* locationError = new wxBoxSizer(wxHORIZONTAL);
    locationError->Add(locationErrorIcon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    locationError->Add(locationErrorText, 1, wxALIGN_CENTER_VERTICAL);
    addSizerRow(locationError);

    rememberPasswordBox = new wxCheckBox(panel, wxID_ANY, _("Remember my password"));
    rememberPasswordBox->SetToolTip(_("If checked, your password will be automatically filled on next use"));
    rememberLocationBox = new wxCheckBox(panel, wxID_ANY, _("Remember my data location"));
    rememberLocationBox->SetToolTip(_("If checked, your data location will be automatically filled on next use"));
    // Checked from the start, matching rememberLocation in ExportChoices when nothing is stored.
    rememberLocationBox->SetValue(true);
    addRow(_("Remember?"), rememberPasswordBox);
    addRow(wxString(), rememberLocationBox);

    exportButton = new wxButton(panel, wxID_ANY, _("E&xport"));
    cancelButton = new wxButton(panel, wxID_ANY, _("&Cancel"));
    // The default button is the one Enter activates in this window.
    exportButton->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(exportButton, 0, wxRIGHT, 2 * gap);
    buttons->Add(cancelButton, 0);

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(form, 1, wxEXPAND | wxALL, 3 * gap);
    panelSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 3 * gap);
    panel->SetSizer(panelSizer);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    // The sizer's minimum covers the client area only; adding the difference between frame and
    // client size gives the frame's own minimum. It comes after SetSizer, which gives frameSizer
    // the panel it measures.
    SetMinSize(frameSizer->GetMinSize() + (GetSize() - GetClientSize()));
    SetSize(FromDIP(wxSize(543, 396)));
    // Connected last, since each binding needs its control to exist already.
    ConnectHandlers(true);
}

FBframeexport::~FBframeexport()
{
    // Disconnects the same handlers the constructor connected.
    ConnectHandlers(false);
}

void FBframeexport::OnFileChosen(wxFileDirPickerEvent& event)
{
    // Skip lets the event go on to any other handler of wxEVT_FILEPICKER_CHANGED after this one.
    event.Skip();
}

void FBframeexport::ConnectHandlers(bool c)
{
    // c is true from the constructor and false from the destructor, so a handler added to this
    // list is both connected and disconnected.
    ConnectOne(c, this, wxEVT_CLOSE_WINDOW, &FBframeexport::OnClose, this);
    ConnectOne(c, encryptedRadio, wxEVT_RADIOBUTTON, &FBframeexport::OnEncryptedChosen, this);
    ConnectOne(c, csvRadio, wxEVT_RADIOBUTTON, &FBframeexport::OnCsvChosen, this);
    ConnectOne(c, passwordField, wxEVT_TEXT, &FBframeexport::OnPasswordText, this);
    ConnectOne(c, locationCombo, wxEVT_TEXT, &FBframeexport::OnLocationText, this);
    ConnectOne(c, removeButton, wxEVT_BUTTON, &FBframeexport::OnRemoveEntry, this);
    ConnectOne(c, filePicker, wxEVT_FILEPICKER_CHANGED, &FBframeexport::OnFileChosen, this);
    ConnectOne(c, rememberPasswordBox, wxEVT_CHECKBOX, &FBframeexport::OnRememberPassword, this);
    ConnectOne(c, exportButton, wxEVT_BUTTON, &FBframeexport::OnExport, this);
    ConnectOne(c, cancelButton, wxEVT_BUTTON, &FBframeexport::OnCancel, this);
}
