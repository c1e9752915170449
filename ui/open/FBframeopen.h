#pragma once

#include <wx/frame.h>

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxFileDirPickerEvent;
class wxFilePickerCtrl;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxPanel;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// Layout of the open window: builds the controls and connects their events
// to the empty handlers below, which Frameopen overrides.
class FBframeopen : public wxFrame {
public:
    explicit FBframeopen(wxWindow* parent);
    ~FBframeopen() override;

    // The browse button's file types.
    static const wxString DataFileWildcard;

    wxPanel* panel = nullptr;
    wxStaticBitmap* banner = nullptr;
    wxStaticText* headingText = nullptr;
    wxStaticText* signUpText = nullptr;
    wxHyperlinkCtrl* signUpLink = nullptr;

    wxStaticText* emailLabel = nullptr;
    wxComboBox* emailCombo = nullptr;
    wxBitmapButton* removeEmailButton = nullptr;
    wxStaticBitmap* emailErrorIcon = nullptr;
    wxStaticText* emailErrorText = nullptr;

    wxStaticText* passwordLabel = nullptr;
    wxTextCtrl* passwordText = nullptr;
    wxHyperlinkCtrl* forgotPasswordLink = nullptr;
    wxStaticBitmap* passwordErrorIcon = nullptr;
    wxStaticText* passwordErrorText = nullptr;

    wxStaticText* locationLabel = nullptr;
    wxRadioButton* serviceRadio = nullptr;
    wxRadioButton* fileRadio = nullptr;
    wxFilePickerCtrl* filePicker = nullptr;
    wxComboBox* dataFileCombo = nullptr;
    wxBitmapButton* removeDataFileButton = nullptr;
    wxStaticBitmap* dataFileErrorIcon = nullptr;
    wxStaticText* dataFileErrorText = nullptr;

    wxStaticText* rememberLabel = nullptr;
    wxCheckBox* rememberEmailCheck = nullptr;
    wxCheckBox* rememberPasswordCheck = nullptr;
    wxCheckBox* rememberLocationCheck = nullptr;

    wxButton* openButton = nullptr;
    wxButton* cancelButton = nullptr;

    // Lays the window out again, growing it when shown error texts need room.
    void FitContent();

protected:
    virtual void OnClose(wxCloseEvent&) {}
    virtual void OnSignUp(wxHyperlinkEvent&) {}
    virtual void OnEmailSelected(wxCommandEvent&) {}
    virtual void OnEmailFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnRemoveEmail(wxCommandEvent&) {}
    virtual void OnPasswordChar(wxKeyEvent& event) { event.Skip(); }
    virtual void OnPasswordFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnForgotPassword(wxHyperlinkEvent&) {}
    virtual void OnLoadFromService(wxCommandEvent&) {}
    virtual void OnLoadFromFile(wxCommandEvent&) {}
    virtual void OnFilePicked(wxFileDirPickerEvent&) {}
    virtual void OnFilePickerFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnDataFileFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnRemoveDataFile(wxCommandEvent&) {}
    virtual void OnRememberEmail(wxCommandEvent&) {}
    virtual void OnRememberPassword(wxCommandEvent&) {}
    virtual void OnOpen(wxCommandEvent&) {}
    virtual void OnCancel(wxCommandEvent&) {}

private:
    void BuildForm(wxSizer* parent);
    // What a screen reader reads for the fields and the picture buttons.
    void NameControls();
    void ConnectEvents();
    // An error icon and text, hidden, in a row of their own below a field.
    wxSizer* ErrorRow(wxStaticBitmap*& icon, wxStaticText*& text, const wxString& initialText);
};
