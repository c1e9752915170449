#pragma once

#include "app/MessageBoxSeam.h"

#include <wx/string.h>

#include <array>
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
    // The service refused the answer given before and asks again.
    bool previousRefused = false;
};

struct SecondFactorAnswer {
    bool accepted = false;  // OK rather than Cancel
    // The one-time password or offline password.
    wxString text;
    // Grid only: the four values read off the grid, in the challenge's order.
    std::array<wxString, 4> gridCells;
};

// The fields of the open window that can show an error beside them.
enum class OpenField { Email, Password, DataFile };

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

    // An error text beside a field of the open window, which turns yellow.
    virtual void ShowFieldError(OpenField field, const wxString& text) = 0;

    // The service accepted the credentials: remember the email and password
    // now in the open window's fields, as its remember boxes say, and save
    // the choices. Only the open window stores anything here.
    virtual void RememberCredentials() = 0;

    // Send a request to the service through the request pipeline: command
    // ("fobbetgetdata", "fobbetverifyozmiraotp", "fobbetverifyyubikeyotp")
    // with its own form fields. The answer, with the command followed by
    // "ack", goes back to the flow's Events. Without a pipeline nothing is
    // sent.
    virtual void PostServerRequest(const wxString& command, const std::map<wxString, wxString>& fields) = 0;

    // Whether the encrypted copy of the vault ("encrypteddata") will be
    // wanted once the vault is here (an encrypted export can follow an
    // open). Without it an opened file is decrypted inside its own buffer.
    virtual bool KeepsEncryptedCopy() const { return true; }
};
