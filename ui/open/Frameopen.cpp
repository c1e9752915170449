/*
 * Gives the open window its behaviour on top of the layout base. The constructor restores
 * remembered emails, passwords, data location and file list from the settings store. OnOpen
 * validates the fields and shows inline errors, then opens a local file through m_localOpener or
 * starts a server fetch through m_fetcher. Results go back to whoever asked for the window through
 * ReplyToCaller, either as the decrypted document or as "ok". m_requestsInFlight rises in
 * PostServerRequest and falls in Events; while it is nonzero, Close and Cancel do nothing.
 */
#include "ui/open/Frameopen.h"

#include "app/BrowserInfo.h"
#include "app/Diagnostics.h"
#include "app/EmailAddress.h"
#include "app/OpenHandOver.h"
#include "app/SettingsStore.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "messaging/ThreadSend.h"
#include "ui/app/App.h"
#include "ui/common/DialogSeam.h"
#include "ui/common/KeyboardNavigation.h"
#include "ui/common/RemovalQuestion.h"
#include "ui/common/WindowStacking.h"
#include "ui/open/Dialoggrid.h"
#include "ui/open/Dialogozmira.h"
#include "ui/open/Dialogyubikey.h"
#include "ui/open/RefusedAnswerText.h"
#include "ui/open/SecretText.h"
#include "ui/open/UnlockFields.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/filepicker.h>
#include <wx/hyperlink.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The settings keys; RewriteDB removes all eight together and then writes them again from the
// window's state.
const wxString Frameopen::RememberEmailKey = wxS("dbrememberemail");
const wxString Frameopen::RememberPasswordKey = wxS("dbrememberpass");
const wxString Frameopen::RememberLocationKey = wxS("dbrememberloc");
const wxString Frameopen::EmailPassKey = wxS("dbemailpass");
const wxString Frameopen::EmailPassSelKey = wxS("dbemailpasssel");
const wxString Frameopen::DataLocationKey = wxS("dbdatalocation");
const wxString Frameopen::DataFilesKey = wxS("dbdatafiles");
const wxString Frameopen::DataFileSelKey = wxS("dbdatafilesel");
const wxString Frameopen::EmailPassSeparator = wxS("_TSEMAILPASS_");
// Translated where it is shown. It is never an entry of the combo, so RewriteDB does not store it
// as the selected file.
const wxString Frameopen::DataFilePrompt = wxS("Select, enter, or browse for your data file");

namespace {

// Values stored under DataLocationKey; LoadSettings treats an empty value like LocationService.
const wxString LocationService = wxS("tessarin");
const wxString LocationLocal = wxS("local");
// The reply name passed to PostReply for every answer to the caller.
const wxString CallbackDone = wxS("_callbackdone");

const wxString InvalidEmailText = wxS("The email entered is invalid");
const wxString MissingPasswordText = wxS("Please enter your Tessarin master password");
const wxString InvalidDataFileText = wxS("Please specify a valid data file");
const wxString RememberPasswordCaption = wxS("Are You Sure?");
const wxString RememberPasswordText = wxS("Are you sure you would like to have your password remembered?\n"
                                          "Doing so will significantly reduce the security of your data.");

// True when every code point is below 128. An empty string passes, which is why OnOpen tests for
// emptiness separately.
bool IsAscii(const wxString& text)
{
    for (const wxUniChar c : text) {
        if (c.GetValue() >= 128)
            return false;
    }
    return true;
}

// The settings store keeps flags as the strings "1" and "0", and LoadSettings compares against
// "1".
wxString Flag(bool on)
{
    return on ? wxS("1") : wxS("0");
}

}  // namespace

// The three error displays take control pointers from the base class. Base classes are constructed
// before members, so FBframeopen has already assigned those pointers.
Frameopen::Frameopen(const wxEVENT& request, wxWindow* parent)
    : FBframeopen(parent), m_settings(*TheApp().settings), m_callerRequest(request),
      m_emailError(emailCombo, emailErrorIcon, emailErrorText),
      m_passwordError(passwordText, passwordErrorIcon, passwordErrorText),
      m_dataFileError(dataFileCombo, dataFileErrorIcon, dataFileErrorText), m_localOpener(TheApp().properties, *this),
      m_fetcher(TheApp().properties, *this)
{
    // Restore runs after LoadSettings, so anything it sets replaces the remembered values.
    LoadSettings();
    UnlockFields::Restore(*this, TheApp().properties);
    // Bound only after the fields were filled from settings, so those programmatic changes ran
    // before any clearing handler existed.
    ClearErrorsOnEdit();
    KeyboardNavigation::SkipComboArrow(emailCombo);
    KeyboardNavigation::SkipComboArrow(dataFileCombo);
    // Escape takes the same path as the Cancel button, including its in-flight check.
    KeyboardNavigation::OnEscape(this, [this] {
        wxCommandEvent cancel(wxEVT_BUTTON, cancelButton->GetId());
        OnCancel(cancel);
    });
    // Replies to PostServerRequest come back as wxEVT_MESSAGE with EventId, the id
    // PostServerRequest registers as the caller; the destructor unbinds the same pair.
    Bind(wxEVT_MESSAGE, &Frameopen::Events, this, EventId);
}

void Frameopen::ClearErrorsOnEdit()
{
    const std::pair<wxWindow*, OpenField> fields[] = {
        {emailCombo, OpenField::Email}, {passwordText, OpenField::Password}, {dataFileCombo, OpenField::DataFile}};
    for (const auto& field : fields) {
        const OpenField which = field.second;
        // Skip lets the control's own text handling continue; any edit hides that field's error at
        // once.
        field.first->Bind(wxEVT_TEXT, [this, which](wxCommandEvent& event) {
            event.Skip();
            ClearFieldError(which);
        });
    }
}

// Returns the first field, in email, password, data-file order, whose error is shown. With no
// error shown it returns the email combo if empty, else the password field. Errors on the password
// and the data file give the password field.
wxWindow* Frameopen::FieldNeedingAttention()
{
    for (const OpenField field : {OpenField::Email, OpenField::Password, OpenField::DataFile}) {
        if (FieldError(field).IsShown())
            return FieldError(field).Field();
    }
    if (emailCombo->GetValue().empty())
        return emailCombo;
    return passwordText;
}

Frameopen::~Frameopen()
{
    // Mirrors the constructor's Bind, with the same handler and id.
    Unbind(wxEVT_MESSAGE, &Frameopen::Events, this, EventId);
}

// Registers a factory so that the app builds this subclass, not the bare layout, whenever an Open
// child window is requested.
void Frameopen::Install(App& app)
{
    app.SetWindowFactory(App::ChildWindow::Open,
        [](const wxEVENT& request, wxWindow* parent) -> wxFrame* { return new Frameopen(request, parent); });
}

void Frameopen::LoadSettings()
{
    // A missing or empty setting falls back to the given flag, so without saved settings email and
    // location are remembered but the password is not.
    const auto flag = [this](const wxString& key, const wxChar* fallback) {
        const wxString value = m_settings.GetSetting(key);
        return value.empty() ? wxString(fallback) : value;
    };
    const wxString rememberEmail = flag(RememberEmailKey, wxS("1"));
    const wxString rememberPassword = flag(RememberPasswordKey, wxS("0"));
    const wxString rememberLocation = flag(RememberLocationKey, wxS("1"));

    // May fill the password field as well, through OnEmailSelected, when the stored selection is
    // among the entries.
    LoadEmails(m_settings.GetSettingList(EmailPassKey), m_settings.GetSetting(EmailPassSelKey));

    const wxString location = m_settings.GetSetting(DataLocationKey);
    // A non-empty value other than the two known ones matches neither branch and leaves the radios
    // and controls as the layout made them.
    if (location.empty() || location == LocationService) {
        serviceRadio->SetValue(true);
        filePicker->Disable();
        dataFileCombo->Disable();
    } else if (location == LocationLocal) {
        fileRadio->SetValue(true);
        filePicker->Enable();
        dataFileCombo->Enable();
    }

    // The remember-location flag decides whether an empty stored list is replaced by
    // LocalDataOpener::GetLocalAccountFiles.
    LoadDataFiles(
        m_settings.GetSettingList(DataFilesKey), rememberLocation == wxS("1"), m_settings.GetSetting(DataFileSelKey));

    rememberEmailCheck->SetValue(rememberEmail == wxS("1"));
    rememberPasswordCheck->SetValue(rememberPassword == wxS("1"));
    rememberLocationCheck->SetValue(rememberLocation == wxS("1"));
}

// Values without the separator are skipped. A duplicate email is appended to the combo twice, but
// the map keeps the password of the later value. The stored selection is shown, with its password,
// only if it matches one of the loaded emails exactly.
void Frameopen::LoadEmails(const std::vector<wxString>& values, const wxString& selected)
{
    wxArrayString emails;
    bool selectedFound = false;
    for (const wxString& value : values) {
        const size_t separator = value.find(EmailPassSeparator);
        if (separator == wxString::npos)
            continue;
        const wxString email = value.substr(0, separator);
        // The password is everything after the first separator, so it may itself contain the
        // separator text.
        m_emailpass[email] = value.substr(separator + EmailPassSeparator.length());
        emails.push_back(email);
        selectedFound = selectedFound || email == selected;
    }
    if (emails.empty())
        return;
    emailCombo->Append(emails);
    if (selectedFound) {
        emailCombo->SetValue(selected);
        // A blank event is enough because OnEmailSelected reads only the combo's value.
        wxCommandEvent none;
        OnEmailSelected(none);
    }
}

// paths is taken by value so that the fallback list can replace an empty one. Files that no longer
// exist are dropped. The picker starts at the first kept path in stored order, while the combo
// shows the prompt; both switch to the selected path only if that path survived the existence
// check.
void Frameopen::LoadDataFiles(std::vector<wxString> paths, bool rememberLocation, const wxString& selected)
{
    if (paths.empty() && rememberLocation)
        paths = LocalDataOpener::GetLocalAccountFiles();
    wxArrayString kept;
    bool selectedFound = false;
    for (const wxString& path : paths) {
        if (!wxFileExists(path))
            continue;
        kept.push_back(path);
        selectedFound = selectedFound || path == selected;
    }
    if (!kept.empty()) {
        dataFileCombo->Append(kept);
        filePicker->SetPath(kept[0]);
    }
    dataFileCombo->SetValue(wxGetTranslation(DataFilePrompt));
    if (selectedFound) {
        filePicker->SetPath(selected);
        dataFileCombo->SetValue(selected);
    }
}

// When PostReply reports failure, this function wipes and deletes the document itself; on success
// the pointer stays with the reply.
void Frameopen::ReplyToCaller(const wxString& action, std::string* document)
{
    wxEVENT reply(0);
    reply.SetStringParam(wxS("action"), action);
    if (document)
        reply.SetPointerParam(wxS("xmldata"), document);
    // No caller, or a request the lock cancelled.
    if (!m_callerRequest.PostReply(CallbackDone, reply) && document) {
        SecureWipe(*document);
        delete document;
    }
}

// Removes every value of all remembered keys first, so an option that is now off leaves none of
// its old data. Clearing the email option also clears the password option, since passwords are
// stored only inside email entries.
void Frameopen::RewriteDB()
{
    for (const wxString* key : {&RememberEmailKey, &RememberPasswordKey, &RememberLocationKey, &EmailPassKey,
             &EmailPassSelKey, &DataLocationKey, &DataFilesKey, &DataFileSelKey})
        m_settings.RemoveSetting(*key, SettingsStore::AllValues);

    const bool rememberEmail = rememberEmailCheck->IsChecked();
    if (!rememberEmail)
        rememberPasswordCheck->SetValue(false);
    const bool rememberPassword = rememberPasswordCheck->IsChecked();
    const bool rememberLocation = rememberLocationCheck->IsChecked();
    m_settings.AddSetting(Flag(rememberEmail), RememberEmailKey);
    m_settings.AddSetting(Flag(rememberPassword), RememberPasswordKey);
    m_settings.AddSetting(Flag(rememberLocation), RememberLocationKey);

    if (rememberEmail) {
        const wxString shown = emailCombo->GetValue();
        bool shownListed = false;
        // Every combo entry is written, not only the shown one, and the password part is filled
        // only when passwords are remembered. The shown email becomes the selection only if it is
        // an entry, so a typed address that was never added is not stored as selected.
        for (unsigned int i = 0; i < emailCombo->GetCount(); ++i) {
            const wxString entry = emailCombo->GetString(i);
            const auto password = m_emailpass.find(entry);
            // The entry is written either way; without a map entry its password part is empty.
            ReportError(password != m_emailpass.end(), wxS("RewriteDB could not find email"));
            const bool known = password != m_emailpass.end();
            m_settings.AddSetting(
                entry + EmailPassSeparator + (known && rememberPassword ? password->second : wxString()), EmailPassKey);
            shownListed = shownListed || entry == shown;
        }
        if (shownListed)
            m_settings.AddSetting(shown, EmailPassSelKey);
    }

    if (rememberLocation) {
        if (serviceRadio->GetValue())
            m_settings.AddSetting(LocationService, DataLocationKey);
        else if (fileRadio->GetValue())
            m_settings.AddSetting(LocationLocal, DataLocationKey);
        // The data-file list follows the same rule as the emails: every entry is saved, and the
        // shown value is saved as the selection only if it is listed.
        const wxString shown = dataFileCombo->GetValue();
        bool shownListed = false;
        for (unsigned int i = 0; i < dataFileCombo->GetCount(); ++i) {
            const wxString entry = dataFileCombo->GetString(i);
            m_settings.AddSetting(entry, DataFilesKey);
            shownListed = shownListed || entry == shown;
        }
        if (shownListed)
            m_settings.AddSetting(shown, DataFileSelKey);
    }
    // Written to storage once, after all keys are in place.
    m_settings.SaveSettings();
}

void Frameopen::Events(wxEVENT& message)
{
    // Every message under this id answers one of this window's requests.
    if (m_requestsInFlight > 0)
        --m_requestsInFlight;
    // The count never drops below zero; the message goes to m_fetcher whatever the count.
    m_fetcher.Events(message);
}

// Any value not matched as Email or Password, including DataFile, yields the data-file display.
FieldErrorDisplay& Frameopen::FieldError(OpenField field)
{
    switch (field) {
    case OpenField::Email:
        return m_emailError;
    case OpenField::Password:
        return m_passwordError;
    case OpenField::DataFile:
        break;
    }
    return m_dataFileError;
}

void Frameopen::RelayoutErrors()
{
    FitContent();
}

void Frameopen::ShowMessage(const wxString& caption, const wxString& text, MessageIcon icon)
{
    DialogSeam::ShowMessage(caption, text, icon, wxOK, this);
}

// Shows the dialog for the request's kind modally and returns what it held after closing. accepted
// is true only for wxID_OK, and the cells or text are read even after a cancel, so callers must
// check accepted. A kind not listed returns the default-constructed answer.
SecondFactorAnswer Frameopen::AskSecondFactor(const SecondFactorRequest& request)
{
    SecondFactorAnswer answer;
    switch (request.kind) {
    case SecondFactorKind::Grid: {
        Dialoggrid dialog(request.accountName, request.challenge, this);
        // Revealed before ShowModal, so the notice is visible as soon as the dialog opens.
        if (request.previousRefused)
            dialog.refusedText->Reveal();
        answer.accepted = DialogSeam::ShowModal(dialog) == wxID_OK;
        for (size_t i = 0; i < answer.gridCells.size(); ++i)
            answer.gridCells[i] = dialog.Cell(i);
        break;
    }
    case SecondFactorKind::Ozmira: {
        Dialogozmira dialog(request.accountName, request.offline, this);
        if (request.previousRefused)
            dialog.refusedText->Reveal();
        answer.accepted = DialogSeam::ShowModal(dialog) == wxID_OK;
        answer.text = dialog.GetOtp();
        break;
    }
    case SecondFactorKind::YubiKey: {
        Dialogyubikey dialog(request.accountName, this);
        if (request.previousRefused)
            dialog.refusedText->Reveal();
        answer.accepted = DialogSeam::ShowModal(dialog) == wxID_OK;
        answer.text = dialog.GetOtp();
        break;
    }
    }
    return answer;
}

// Field values are staged for unlocking before the document leaves. The string is moved onto the
// heap because the reply carries a raw pointer.
void Frameopen::HandOverDocument(std::string document)
{
    UnlockFields::Remember(*this, TheApp().properties);
    ReplyToCaller(wxS("parsexml"), new std::string(std::move(document)));
}

void Frameopen::ShowProgress()
{
    TheApp().ShowProgressWindow(this);
}

void Frameopen::CloseProgress()
{
    TheApp().CloseProgressWindow(this);
}

// Shows the text, regrows the window for the new row, then moves the focus.
void Frameopen::ShowFieldError(OpenField field, const wxString& text)
{
    FieldError(field).Show(text);
    RelayoutErrors();
    // Under a progress window the window is disabled; the focus comes here
    // when the progress window closes.
    if (IsEnabled())
        WindowStacking::FocusField(this);
}

void Frameopen::RememberCredentials()
{
    RememberEmail(emailCombo->GetValue(), passwordText->GetValue());
    RewriteDB();
}

// Adds the email to the combo only when no entry matches it, ignoring case. The map always takes
// the new password, keyed by the exact spelling given.
void Frameopen::RememberEmail(const wxString& email, const wxString& password)
{
    if (emailCombo->FindString(email, false) == wxNOT_FOUND)
        emailCombo->Append(email);
    m_emailpass[email] = password;
}

// Does nothing, and leaves the count unchanged, when the app has no sender thread. Each field
// becomes a string parameter. The reply returns to this window under EventId, named after the
// command plus "ack", so "login" expects "loginack". The count rises before Post, so the guards in
// OnClose and OnCancel already hold.
void Frameopen::PostServerRequest(const wxString& command, const std::map<wxString, wxString>& fields)
{
    App& app = TheApp();
    if (!app.threadSend)
        return;
    wxEVENT request(0);
    for (const auto& field : fields)
        request.SetStringParam(field.first, field.second);
    request.SetCaller(this, EventId, command + wxS("ack"));
    ++m_requestsInFlight;
    app.threadSend->Post(command, request);
}

// An open counts as running while a server request is outstanding or while any of three keys is
// still staged in the app's properties.
bool Frameopen::OpenRunning() const
{
    const Properties& staged = TheApp().properties;
    return m_requestsInFlight > 0 || staged.HasString(OpenHandOver::PendingKeyKey) ||
        staged.HasString(ServerFetcher::KeyKey) || staged.HasString(ServerFetcher::PasswordHashKey);
}

void Frameopen::RememberForUnlock()
{
    UnlockFields::Remember(*this, TheApp().properties);
}

// While a request runs its answer is on its way to this window, which must
// not be destroyed before it arrives; the progress window covers it anyway.
void Frameopen::OnClose(wxCloseEvent&)
{
    // With requests outstanding, neither a reply is sent nor the event skipped, so the close
    // request has no effect.
    if (m_requestsInFlight == 0)
        ReplyToCaller(wxS("ok"));
}

void Frameopen::OnSignUp(wxHyperlinkEvent&)
{
    OpenUrlInBrowser(signUpLink->GetURL());
}

void Frameopen::OnCancel(wxCommandEvent&)
{
    if (m_requestsInFlight == 0)
        ReplyToCaller(wxS("ok"));
}

void Frameopen::OnEmailSelected(wxCommandEvent&)
{
    const auto password = m_emailpass.find(emailCombo->GetValue());
    if (password != m_emailpass.end())
        passwordText->SetValue(password->second);
}

// Confirmation is asked only for an email that is listed with an exact match. After removal the
// first remaining entry is selected and its password filled, then both fields are cleared anyway.
// An unlisted typed email is just cleared, without asking or saving.
void Frameopen::OnRemoveEmail(wxCommandEvent&)
{
    const wxString email = emailCombo->GetValue();
    const int index = emailCombo->FindString(email, true);
    if (index != wxNOT_FOUND && !RemovalQuestion::Confirm(this, email))
        return;
    if (index != wxNOT_FOUND) {
        m_emailpass.erase(email);
        emailCombo->Delete(index);
        if (emailCombo->GetCount() > 0) {
            emailCombo->SetSelection(0);
            wxCommandEvent none;
            OnEmailSelected(none);
        }
        RewriteDB();
    }
    emailCombo->SetValue(wxString());
    passwordText->SetValue(wxString());
}

void Frameopen::OnPasswordChar(wxKeyEvent& event)
{
    event.Skip();
}

void Frameopen::OnForgotPassword(wxHyperlinkEvent&)
{
    OpenUrlInBrowser(forgotPasswordLink->GetURL());
}

void Frameopen::SetDataFileControlsEnabled(bool enable)
{
    filePicker->Enable(enable);
    dataFileCombo->Enable(enable);
    removeDataFileButton->Enable(enable);
}

// Switching to the service clears any data-file error, since that field no longer applies.
void Frameopen::OnLoadFromService(wxCommandEvent&)
{
    ClearFieldError(OpenField::DataFile);
    SetDataFileControlsEnabled(false);
}

void Frameopen::OnLoadFromFile(wxCommandEvent&)
{
    SetDataFileControlsEnabled(true);
}

// Copies the picked path into the combo only when the file exists; the picker keeps its path
// either way.
void Frameopen::OnFilePicked(wxFileDirPickerEvent&)
{
    ClearFieldError(OpenField::DataFile);
    const wxString path = filePicker->GetPath();
    if (wxFileExists(path))
        dataFileCombo->SetValue(path);
}

// Works like OnRemoveEmail: confirmation only for an exactly matching entry, the first remaining
// entry selected, settings rewritten, and the field cleared in every case.
void Frameopen::OnRemoveDataFile(wxCommandEvent&)
{
    const int index = dataFileCombo->FindString(dataFileCombo->GetValue(), true);
    if (index != wxNOT_FOUND && !RemovalQuestion::Confirm(this, dataFileCombo->GetValue()))
        return;
    if (index != wxNOT_FOUND) {
        dataFileCombo->Delete(index);
        if (dataFileCombo->GetCount() > 0)
            dataFileCombo->SetSelection(0);
        RewriteDB();
    }
    dataFileCombo->SetValue(wxString());
}

// Password remembering can be switched on only while email remembering is on; RewriteDB also
// forces it off then.
void Frameopen::OnRememberEmail(wxCommandEvent&)
{
    rememberPasswordCheck->Enable(rememberEmailCheck->IsChecked());
}

// Switching the option on asks for confirmation, and any answer other than OK turns it back off;
// switching it off asks nothing.
void Frameopen::OnRememberPassword(wxCommandEvent&)
{
    if (!rememberPasswordCheck->IsChecked())
        return;
    const int answer = DialogSeam::ShowMessage(wxGetTranslation(RememberPasswordCaption),
        wxGetTranslation(RememberPasswordText), MessageIcon::Warning, wxOK | wxCANCEL, this);
    if (answer != wxID_OK)
        rememberPasswordCheck->SetValue(false);
}

// Every field is checked, so all relevant errors show together. A data-file error returns straight
// away; the other errors return after all checks have run. For example, a bad email and a missing
// file show both errors.
void Frameopen::OnOpen(wxCommandEvent&)
{
    const wxString email = emailCombo->GetValue();
    const wxString password = passwordText->GetValue();
    const wxString path = dataFileCombo->GetValue();
    const bool local = fileRadio->GetValue();

    bool fieldsWrong = false;
    // Emptiness is tested first because IsAscii accepts an empty string.
    if (email.empty() || !IsAscii(email) || !IsValidEmail(email)) {
        ShowFieldError(OpenField::Email, wxGetTranslation(InvalidEmailText));
        fieldsWrong = true;
    }
    if (password.empty()) {
        ShowFieldError(OpenField::Password, wxGetTranslation(MissingPasswordText));
        fieldsWrong = true;
    }
    // A missing file counts as an error only when loading from a file; in service mode the combo's
    // value is ignored.
    if (local && !wxFileExists(path)) {
        ShowFieldError(OpenField::DataFile, wxGetTranslation(InvalidDataFileText));
        return;
    }
    if (fieldsWrong)
        return;

    // With neither radio set, nothing starts.
    if (local)
        OpenLocalFile(email, password, path);
    else if (serviceRadio->GetValue())
        m_fetcher.StartFetch(email, password);
}

// Derives the key, then records the email, password and path and saves the settings, all before
// opening. The email and key are staged for the hand-over, and this local copy of the key is wiped
// last, after OpenLocalData returns.
void Frameopen::OpenLocalFile(const wxString& email, const wxString& password, const wxString& path)
{
    wxString key = DeriveKeyHex(email, password);
    RememberEmail(email, password);
    if (dataFileCombo->FindString(path, false) == wxNOT_FOUND)
        dataFileCombo->Append(path);
    // Remembered before it is known whether the file opens.
    RewriteDB();
    OpenHandOver(TheApp().properties).StageCredentials(email, key);
    m_localOpener.OpenLocalData(email, key, path);
    WipeText(key);
}
