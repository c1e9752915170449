/*
 * Builds the feedback window's layout: a panel holding a two-column form of three labelled fields,
 * each followed by an error row, above a centred Send and Cancel pair. The title appends
 * ServiceDomain to "Send Feedback to ". The constructor creates every control before
 * ConnectHandlers(true) binds their events, and the destructor passes false to undo the same list.
 */
#include "ui/feedback/FBframefeedback.h"

#include "app/ServiceUrl.h"
#include "ui/common/Accessible.h"
#include "ui/common/EventBinding.h"
#include "ui/common/Icons.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Base spacing in DIPs. At 100% scale, rows are 5 px apart, columns 10 px apart, and the outer
// margins are 15 px.
constexpr int Gap = 5;

}  // namespace

FBframefeedback::FBframefeedback(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _("Send Feedback to ") + wxString(ServiceDomain), wxDefaultPosition, wxDefaultSize,
          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL | wxFRAME_FLOAT_ON_PARENT)
{
    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    const int gap = FromDIP(Gap);

    // Two columns with a vertical gap of gap and a horizontal gap of 2*gap; only the field column
    // widens with the window.
    auto* form = new wxFlexGridSizer(2, gap, 2 * gap);
    form->AddGrowableCol(1);
    // A field row, then its error line. The error line's left cell is an
    // empty sizer, which counts as hidden: the row takes no room while its
    // error is hidden.
    auto addField = [&](const wxString& label, wxWindow* field, wxStaticBitmap*& icon, wxStaticText*& text,
                        const wxString& errorText, int labelAlign) {
        auto* labelText = new wxStaticText(panel, wxID_ANY, label);
        Accessible::Label(labelText, field);
        form->Add(labelText, 0, labelAlign | wxALIGN_RIGHT);
        form->Add(field, 1, wxEXPAND);
        // The icon uses the standard error art, and the text starts as placeholder wording.
        icon = new wxStaticBitmap(panel, wxID_ANY, Icons::Art(wxART_ERROR, wxART_OTHER));
        text = new wxStaticText(panel, wxID_ANY, errorText);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(icon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
        line->Add(text, 1, wxALIGN_CENTER_VERTICAL);
        form->Add(new wxBoxSizer(wxHORIZONTAL));
        form->Add(line, 0, wxEXPAND);
    };

    emailField = new wxTextCtrl(panel, wxID_ANY);
    emailField->SetToolTip(_("Enter your email here.\nYou must enter a valid email if you wish to receive a "
                             "response from Tessarin."));
    addField(_("Email (optional)"), emailField, emailErrorIcon, emailErrorText, _("Email error text"),
        wxALIGN_CENTER_VERTICAL);

    subjectField =
        new wxComboBox(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_DROPDOWN);
    subjectField->SetToolTip(_("Enter a custom subject summarizing what your feedback is about, or select one of "
                               "the predefined subjects from the drop down list."));
    addField(_("Subject"), subjectField, subjectErrorIcon, subjectErrorText, _("Subject error text"),
        wxALIGN_CENTER_VERTICAL);

    messageField = new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    messageField->SetToolTip(_("Enter your feedback here. Be as specific as possible."));
    addField(_("Message"), messageField, messageErrorIcon, messageErrorText, _("Message error text"), wxALIGN_TOP);
    // Each field adds two rows: email takes rows 0–1, subject 2–3, and message 4–5. Row 4 is
    // therefore the message box, which gets all extra height.
    form->AddGrowableRow(4);

    sendButton = new wxButton(panel, wxID_ANY, _("&Send"));
    sendButton->SetToolTip(_("Send your feedback to Tessarin"));
    cancelButton = new wxButton(panel, wxID_ANY, _("&Cancel"));
    cancelButton->SetToolTip(_("Do not send your feedback and close this window."));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(sendButton, 0, wxRIGHT, 2 * gap);
    buttons->Add(cancelButton, 0);

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 lets the form, not the buttons, take the extra height.
    panelSizer->Add(form, 1, wxEXPAND | wxALL, 3 * gap);
    panelSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 3 * gap);
    panel->SetSizer(panelSizer);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    SetSize(FromDIP(wxSize(500, 300)));
    // Must follow the creation of every control, since the handler list uses each control pointer.
    ConnectHandlers(true);
}

FBframefeedback::~FBframefeedback()
{
    ConnectHandlers(false);
}

// c is true from the constructor and false from the destructor, so one list both connects and
// disconnects.
void FBframefeedback::ConnectHandlers(bool c)
{
    ConnectOne(c, this, wxEVT_CLOSE_WINDOW, &FBframefeedback::OnClose, this);
    ConnectOne(c, emailField, wxEVT_KEY_DOWN, &FBframefeedback::OnEmailKeyDown, this);
    ConnectOne(c, emailField, wxEVT_SET_FOCUS, &FBframefeedback::OnEmailFocus, this);
    ConnectOne(c, subjectField, wxEVT_KEY_DOWN, &FBframefeedback::OnSubjectKeyDown, this);
    ConnectOne(c, subjectField, wxEVT_SET_FOCUS, &FBframefeedback::OnSubjectFocus, this);
    ConnectOne(c, messageField, wxEVT_SET_FOCUS, &FBframefeedback::OnMessageFocus, this);
    ConnectOne(c, sendButton, wxEVT_BUTTON, &FBframefeedback::OnSend, this);
    ConnectOne(c, cancelButton, wxEVT_BUTTON, &FBframefeedback::OnCancel, this);
}
