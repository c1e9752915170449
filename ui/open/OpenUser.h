#pragma once

#include "app/MessageBoxSeam.h"

#include <wx/string.h>

#include <map>
#include <string>

// Which second-factor dialog a flow needs.
enum class SecondFactorKind { Grid, Ozmira, YubiKey };

struct SecondFactorRequest {
    SecondFactorKind kind = SecondFactorKind::Ozmira;
    // The account the factor belongs to; empty when a data file asks for it.
    wxString accountName;
    // Offline: the factor itself unlocks the data on this computer. Online:
    // the one-time password is verified by the service.
    bool offline = false;
    // Grid only: the coordinates the user must look up.
    wxString challenge;
};

struct SecondFactorAnswer {
    bool accepted = false;  // OK rather than Cancel
    wxString text;
};

// What an open flow needs from the person in front of it. The open window
// answers with real dialogs, fobbet-cli with standard input and exit codes,
// the tests with a script.
class OpenUser {
public:
    virtual ~OpenUser() = default;

    // A message box with one OK button and no parent window.
    virtual void ShowMessage(const wxString& caption, const wxString& text, MessageIcon icon) = 0;

    virtual SecondFactorAnswer AskSecondFactor(const SecondFactorRequest& request) = 0;

    // The decrypted vault document for the opener to parse. It is a secret:
    // the receiver owns it and should wipe it when done.
    virtual void HandOverDocument(std::string document) = 0;

    virtual void ShowProgress() = 0;
    virtual void CloseProgress() = 0;

    // Ask the service to verify a one-time password ("fobbetverifyozmiraotp"
    // or "fobbetverifyyubikeyotp"); its answer completes an online envelope.
    virtual void RequestOtpVerification(const wxString& command, const std::map<wxString, wxString>& fields) = 0;
};
