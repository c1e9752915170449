#pragma once

#include <wx/frame.h>

class wxButton;
class wxComboBox;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// Layout of the feedback window: email, subject and message in a two-column
// form, each with an error line under it, above the Send and Cancel buttons.
// Each control event goes to an empty virtual handler, which Framefeedback
// overrides.
class FBframefeedback : public wxFrame {
public:
    explicit FBframefeedback(wxWindow* parent = nullptr);
    ~FBframefeedback() override;

    // The controls, for the window's own code and for its tests.
    wxPanel* panel = nullptr;
    wxTextCtrl* emailField = nullptr;
    wxStaticBitmap* emailErrorIcon = nullptr;
    wxStaticText* emailErrorText = nullptr;
    wxComboBox* subjectField = nullptr;
    wxStaticBitmap* subjectErrorIcon = nullptr;
    wxStaticText* subjectErrorText = nullptr;
    wxTextCtrl* messageField = nullptr;
    wxStaticBitmap* messageErrorIcon = nullptr;
    wxStaticText* messageErrorText = nullptr;
    wxButton* sendButton = nullptr;
    wxButton* cancelButton = nullptr;

protected:
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnEmailKeyDown(wxKeyEvent& event) { event.Skip(); }
    virtual void OnEmailFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnSubjectKeyDown(wxKeyEvent& event) { event.Skip(); }
    virtual void OnSubjectFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnMessageFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnSend(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }

private:
    void ConnectHandlers(bool connect);
};
