#pragma once

#include "messaging/wxEVENT.h"
#include "ui/common/FieldErrorDisplay.h"
#include "ui/common/FieldFocus.h"
#include "ui/common/OpenInProgress.h"
#include "ui/open/FBframeopen.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/OpenUser.h"
#include "ui/open/ServerFetcher.h"

#include <map>
#include <string>

class App;
class SettingsStore;

// The open window: whose vault to open and from where. It remembers emails,
// optionally passwords, and data files in the settings store, checks the
// fields, and runs the open flows, answering their questions with real
// dialogs (OpenUser). It tells its opener "ok" (closed without data) or
// "parsexml" with the decrypted document; the opener closes it.
class Frameopen : public FBframeopen, public OpenUser, public FieldFocus, public OpenInProgress {
public:
    static constexpr int EventId = 18;

    // Settings keys this window alone reads and writes.
    static const wxString RememberEmailKey;  // "dbrememberemail"
    static const wxString RememberPasswordKey;  // "dbrememberpass"
    static const wxString RememberLocationKey;  // "dbrememberloc"
    static const wxString EmailPassKey;  // "dbemailpass"
    static const wxString EmailPassSelKey;  // "dbemailpasssel"
    static const wxString DataLocationKey;  // "dbdatalocation"
    static const wxString DataFilesKey;  // "dbdatafiles"
    static const wxString DataFileSelKey;  // "dbdatafilesel"
    // Between the email and its password in a "dbemailpass" value.
    static const wxString EmailPassSeparator;  // "_TSEMAILPASS_"

    // request names the caller, its event id and the completion command; the
    // window floats on parent.
    Frameopen(const wxEVENT& request, wxWindow* parent);
    ~Frameopen() override;

    // Makes the application show this window for its Open command.
    static void Install(App& app);

    // Posts the completion command to the caller with "action" and, for
    // "parsexml", the document ("xmldata", a std::string* the caller takes
    // over). Nothing is posted when the request named no caller.
    void ReplyToCaller(const wxString& action, std::string* document = nullptr);

    // Rewrites the eight settings keys from the window's state and saves.
    void RewriteDB();

    // The service's replies (event id 18).
    void Events(wxEVENT& message);

    FieldErrorDisplay& FieldError(OpenField field);
    void ClearFieldError(OpenField field) { FieldError(field).Clear(); }

    // Email as typed -> remembered password ("" when not remembered).
    std::map<wxString, wxString> m_emailpass;

    // OpenUser
    void ShowMessage(const wxString& caption, const wxString& text, MessageIcon icon) override;
    SecondFactorAnswer AskSecondFactor(const SecondFactorRequest& request) override;
    void HandOverDocument(std::string document) override;
    void ShowProgress() override;
    void CloseProgress() override;
    void ShowFieldError(OpenField field, const wxString& text) override;
    void RememberCredentials() override;
    void PostServerRequest(const wxString& command, const std::map<wxString, wxString>& fields) override;

    // FieldFocus: the first field showing an error, else the email field, or
    // the password field when an email is filled in.
    wxWindow* FieldNeedingAttention() override;

    // Requests sent and not yet answered.
    int RequestsInFlight() const { return m_requestsInFlight; }

    // OpenInProgress
    bool OpenRunning() const override;
    void RememberForUnlock() override;

    static const wxString DataFilePrompt;  // "Select, enter, or browse for your data file"

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnSignUp(wxHyperlinkEvent& event) override;
    void OnEmailSelected(wxCommandEvent& event) override;
    void OnRemoveEmail(wxCommandEvent& event) override;
    void OnPasswordChar(wxKeyEvent& event) override;
    void OnForgotPassword(wxHyperlinkEvent& event) override;
    void OnLoadFromService(wxCommandEvent& event) override;
    void OnLoadFromFile(wxCommandEvent& event) override;
    void OnFilePicked(wxFileDirPickerEvent& event) override;
    void OnRemoveDataFile(wxCommandEvent& event) override;
    void OnRememberEmail(wxCommandEvent& event) override;
    void OnRememberPassword(wxCommandEvent& event) override;
    void OnOpen(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;

private:
    void LoadSettings();
    void LoadEmails(const std::vector<wxString>& values, const wxString& selected);
    void LoadDataFiles(std::vector<wxString> paths, bool rememberLocation, const wxString& selected);
    void SetDataFileControlsEnabled(bool enable);
    void OpenLocalFile(const wxString& email, const wxString& password, const wxString& path);
    void RememberEmail(const wxString& email, const wxString& password);
    void RelayoutErrors();
    // Errors go when their field is changed (typed in, picked from its list).
    void ClearErrorsOnEdit();

    SettingsStore& m_settings;
    wxEVENT m_callerRequest;
    FieldErrorDisplay m_emailError;
    FieldErrorDisplay m_passwordError;
    FieldErrorDisplay m_dataFileError;
    LocalDataOpener m_localOpener;
    ServerFetcher m_fetcher;
    int m_requestsInFlight = 0;
};
