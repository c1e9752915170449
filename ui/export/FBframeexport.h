#pragma once

#include <wx/frame.h>

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxFileDirPickerEvent;
class wxFilePickerCtrl;
class wxPanel;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// Layout of the export window: the type, password, location and remember
// rows of a two-column form above the Export and Cancel buttons. Each
// control event goes to an empty virtual handler, which Frameexport
// overrides.
class FBframeexport : public wxFrame {
public:
    explicit FBframeexport(wxWindow* parent = nullptr);
    ~FBframeexport() override;

    // The controls, for the window's own code and for its tests.
    wxPanel* panel = nullptr;
    wxRadioButton* encryptedRadio = nullptr;
    wxStaticText* encryptedText = nullptr;
    wxRadioButton* csvRadio = nullptr;
    wxStaticText* csvText = nullptr;
    wxTextCtrl* passwordField = nullptr;
    wxStaticBitmap* passwordErrorIcon = nullptr;
    wxStaticText* passwordErrorText = nullptr;
    wxComboBox* locationCombo = nullptr;
    wxBitmapButton* removeButton = nullptr;
    wxFilePickerCtrl* filePicker = nullptr;
    wxStaticBitmap* locationErrorIcon = nullptr;
    wxStaticText* locationErrorText = nullptr;
    wxCheckBox* rememberPasswordBox = nullptr;
    wxCheckBox* rememberLocationBox = nullptr;
    wxButton* exportButton = nullptr;
    wxButton* cancelButton = nullptr;

protected:
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnEncryptedChosen(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCsvChosen(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPasswordText(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLocationText(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRemoveEntry(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFileChosen(wxFileDirPickerEvent& event);
    virtual void OnRememberPassword(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExport(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }

private:
    void ConnectHandlers(bool connect);
};
