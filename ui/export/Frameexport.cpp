/*
 * Implements the export window's behaviour on top of the FBframeexport layout. The constructor
 * loads the saved export choices from the application's settings into the radios, password,
 * location list and check boxes. Field handlers clear errors as the user edits, offer a default
 * file when the type changes, and guard list removal and password remembering with questions.
 * OnExport checks both fields, adds the extension, asks before replacing a file, and then does one
 * of two things. For CSV it hands the path back to the caller; for the encrypted type it writes
 * the copy itself and saves the choices. Every outcome reaches the caller through ReplyToCaller as
 * a "_callbackdone" reply.
 */
#include "ui/export/Frameexport.h"

#include "app/OpenHandOver.h"
#include "app/SettingsStore.h"
#include "ui/app/App.h"
#include "ui/common/DialogSeam.h"
#include "ui/common/KeyboardNavigation.h"
#include "ui/common/RemovalQuestion.h"
#include "ui/common/WindowStacking.h"
#include "ui/export/ExportChecks.h"
#include "ui/export/ExportWriter.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

namespace {

// Stored untranslated and passed through wxGetTranslation when the question is shown, so the
// language in effect at that moment applies.
const wxString RememberPasswordCaption = wxS("Are You Sure?");
const wxString RememberPasswordText =
    wxS("Are you sure you would like to have your password remembered?\nDoing so will significantly reduce the "
        "security of your data.");

}  // namespace

// The error displays take control pointers that the FBframeexport constructor has already set,
// since a base class is built before any member; m_documentsFolder is ready before the body's
// ApplyChoices uses it.
Frameexport::Frameexport(const wxEVENT& request, wxWindow* parent)
    : FBframeexport(parent), m_callerRequest(request),
      m_passwordError(passwordField, passwordErrorIcon, passwordErrorText),
      m_locationError(locationCombo, locationErrorIcon, locationErrorText), m_documentsFolder(DocumentsFolder())
{
    SetTitle(_("Export Your Data"));
    // Both error lines start hidden, and the Layout call closes the room they would take.
    m_passwordError.Clear();
    m_locationError.Clear();
    panel->Layout();
    ApplyChoices(ExportChoices::Load(*TheApp().settings, m_documentsFolder));
    KeyboardNavigation::SkipComboArrow(locationCombo);
    // Escape gives the same "ok" answer as Cancel and closing.
    KeyboardNavigation::OnEscape(this, [this] { ReplyToCaller(wxS("ok")); });
    // Only wxEVT_MESSAGE events carrying EventId reach Events; the destructor unbinds the same
    // combination.
    Bind(wxEVT_MESSAGE, &Frameexport::Events, this, EventId);
}

wxWindow* Frameexport::FieldNeedingAttention()
{
    // The password is checked first, so when both fields show errors, focus goes to the password.
    for (const FieldErrorDisplay* error : {&m_passwordError, &m_locationError}) {
        if (error->IsShown())
            return error->Field();
    }
    return passwordField;
}

Frameexport::~Frameexport()
{
    Unbind(wxEVT_MESSAGE, &Frameexport::Events, this, EventId);
}

void Frameexport::Events(wxEVENT&)
{
}

wxString Frameexport::DocumentsFolder()
{
    return wxStandardPaths::Get().GetDocumentsDir();
}

void Frameexport::ApplyChoices(const ExportChoices& choices)
{
    // A saved password is restored only when remembering it was chosen; an unknown type leaves
    // both radios as the layout made them.
    if (choices.rememberPassword)
        passwordField->ChangeValue(choices.password);
    if (choices.type == ExportChoices::EncryptedType)
        encryptedRadio->SetValue(true);
    else if (choices.type == ExportChoices::CsvType)
        csvRadio->SetValue(true);

    // The picker starts on the first writable file and moves to the saved selection if that is
    // listed. For example, with files {a, b} and selected b, the picker and the combo both end on
    // b. If the selection is not among the writable files, the combo text stays empty. ChangeValue
    // emits no text event, so no error handler runs here.
    const std::vector<wxString> files = choices.WritableFiles();
    if (!files.empty())
        filePicker->SetPath(files.front());
    for (const wxString& file : files) {
        locationCombo->Append(file);
        if (file == choices.selected) {
            filePicker->SetPath(file);
            locationCombo->ChangeValue(file);
            locationCombo->SetInsertionPointEnd();
        }
    }
    rememberPasswordBox->SetValue(choices.rememberPassword);
    rememberLocationBox->SetValue(choices.rememberLocation);
}

ExportChoices Frameexport::CurrentChoices() const
{
    ExportChoices choices;
    choices.rememberPassword = rememberPasswordBox->GetValue();
    choices.rememberLocation = rememberLocationBox->GetValue();
    choices.password = passwordField->GetValue();
    // With neither radio set, the type is stored as an empty string.
    if (encryptedRadio->GetValue())
        choices.type = ExportChoices::EncryptedType;
    else if (csvRadio->GetValue())
        choices.type = ExportChoices::CsvType;
    else
        choices.type.clear();
    // Entries are kept in list order; the selection is the combo's text, even when that text is
    // not a list entry.
    for (unsigned int i = 0; i < locationCombo->GetCount(); ++i)
        choices.files.push_back(locationCombo->GetString(i));
    choices.selected = locationCombo->GetValue();
    return choices;
}

void Frameexport::SaveChoices()
{
    CurrentChoices().Save(*TheApp().settings);
}

void Frameexport::OfferDefault(const wxString& type, const wxString& ending)
{
    // A location already ending in the type's ending is kept. Otherwise the default path is
    // offered only if it is already an exact, case-sensitive entry in the list. SetValue fires a
    // text event, which clears a shown location error.
    if (locationCombo->GetValue().EndsWith(ending))
        return;
    const wxString path = ExportChoices::DefaultPath(m_documentsFolder, type);
    if (locationCombo->FindString(path, true) == wxNOT_FOUND)
        return;
    locationCombo->SetValue(path);
    locationCombo->SetInsertionPointEnd();
}

void Frameexport::OnEncryptedChosen(wxCommandEvent&)
{
    OfferDefault(ExportChoices::EncryptedType, wxS("xml"));
}

void Frameexport::OnCsvChosen(wxCommandEvent&)
{
    OfferDefault(ExportChoices::CsvType, wxS("csv"));
}

void Frameexport::OnPasswordText(wxCommandEvent&)
{
    ClearError(m_passwordError);
}

void Frameexport::OnLocationText(wxCommandEvent&)
{
    ClearError(m_locationError);
}

// The error lines take room in the form only while they are shown.
void Frameexport::ClearError(FieldErrorDisplay& error)
{
    // Layout runs only when a shown line was actually hidden.
    if (!error.IsShown())
        return;
    error.Clear();
    panel->Layout();
}

void Frameexport::OnRemoveEntry(wxCommandEvent&)
{
    // The confirmation question is asked only when the text exactly matches an entry; declining
    // leaves the list and the text unchanged.
    const int entry = locationCombo->FindString(locationCombo->GetValue(), true);
    if (entry != wxNOT_FOUND && !RemovalQuestion::Confirm(this, locationCombo->GetValue()))
        return;
    if (entry != wxNOT_FOUND) {
        locationCombo->Delete(static_cast<unsigned int>(entry));
        // Selecting entry 0 sets the combo text, so the choice saved next names the first
        // remaining entry. The text is then cleared whether or not anything was removed.
        if (locationCombo->GetCount() > 0)
            locationCombo->SetSelection(0);
        SaveChoices();
    }
    locationCombo->SetValue(wxString());
}

void Frameexport::OnFileChosen(wxFileDirPickerEvent&)
{
    ClearError(m_locationError);
    const wxString path = filePicker->GetPath();
    // The picked path goes into the location only when ExportChecks::FolderExists accepts it.
    if (ExportChecks::FolderExists(path))
        locationCombo->SetValue(path);
}

void Frameexport::OnRememberPassword(wxCommandEvent&)
{
    // Unticking needs no question. When ticking, Cancel unticks the box again; SetValue on a check
    // box emits no event, so this handler does not run again.
    if (!rememberPasswordBox->GetValue())
        return;
    const int answer = DialogSeam::ShowMessage(wxGetTranslation(RememberPasswordCaption),
        wxGetTranslation(RememberPasswordText), MessageIcon::Warning, wxOK | wxCANCEL, this);
    rememberPasswordBox->SetValue(answer == wxID_OK);
}

bool Frameexport::CheckFields()
{
    // The password is checked against the "email" and "keyhex" properties. Both checks always run,
    // so both errors can show at once; the caller runs Layout.
    const Properties& properties = TheApp().properties;
    bool passed = true;
    const wxString passwordError = ExportChecks::PasswordError(passwordField->GetValue(),
        properties.GetString(wxS("email"), NO_DEFAULT), properties.GetString(wxS("keyhex"), NO_DEFAULT));
    if (!passwordError.empty()) {
        m_passwordError.Show(passwordError);
        passed = false;
    }
    const wxString locationError = ExportChecks::LocationError(locationCombo->GetValue());
    if (!locationError.empty()) {
        m_locationError.Show(locationError);
        passed = false;
    }
    return passed;
}

bool Frameexport::ConfirmReplace(const wxString& path)
{
    // With no file at the path, the export goes ahead without asking.
    if (!ExportChecks::FileExists(path))
        return true;
    return DialogSeam::ShowMessage(wxGetTranslation(ExportChecks::ReplaceCaption), ExportChecks::ReplaceQuestion(path),
               MessageIcon::Warning, wxOK | wxCANCEL, this) == wxID_OK;
}

// The export runs only when every check passes; the replace question is
// asked only then, since nothing would be written after a field error.
void Frameexport::OnExport(wxCommandEvent&)
{
    // With neither radio set, the type counts as CSV here.
    const bool encrypted = encryptedRadio->GetValue();
    bool passed = CheckFields();
    wxString path = locationCombo->GetValue();
    if (passed) {
        // The extension is added before the replace check, so the question names the file that
        // will really be written.
        path = ExportChecks::WithExtension(path, encrypted ? ExportChecks::Type::Encrypted : ExportChecks::Type::Csv);
        locationCombo->ChangeValue(path);
        passed = ConfirmReplace(path);
    }
    if (!passed) {
        // The declined-replace case shows no error line, so focus falls back to the password
        // field.
        panel->Layout();
        WindowStacking::FocusField(this);
        return;
    }

    App& app = TheApp();
    app.ShowProgressWindow(this);
    // For CSV the window writes nothing itself: it records the location and returns the path as
    // "filepath" with "exportcsv".
    if (!encrypted) {
        AddLocation(path);
        SaveChoices();
        ReplyToCaller(wxS("exportcsv"), path);
        return;
    }
    // On a nonzero error the progress window closes and the failure is shown. The window stays
    // open, and neither the location nor the choices are saved.
    const int error = ExportWriter::WriteEncryptedCopy(app.properties.GetBytes(OpenHandOver::EncryptedDataKey), path);
    if (error != 0) {
        app.CloseProgressWindow(this);
        ExportWriter::ShowFailure(path, error);
        return;
    }
    AddLocation(path);
    SaveChoices();
    ReplyToCaller(wxS("exportsuccess"));
}

void Frameexport::AddLocation(const wxString& path)
{
    // The match ignores case, so a path differing only in case adds no second entry; the text
    // still takes the new spelling.
    if (locationCombo->FindString(path, false) == wxNOT_FOUND)
        locationCombo->Append(path);
    locationCombo->ChangeValue(path);
}

void Frameexport::OnCancel(wxCommandEvent&)
{
    ReplyToCaller(wxS("ok"));
}

// The caller closes the window when it gets the answer.
void Frameexport::OnClose(wxCloseEvent&)
{
    ReplyToCaller(wxS("ok"));
}

void Frameexport::ReplyToCaller(const wxString& action, const wxString& filePath)
{
    // "filepath" is added only when a path is given, which only the CSV answer does.
    wxEVENT reply;
    reply.SetStringParam(wxS("action"), action);
    if (!filePath.empty())
        reply.SetStringParam(wxS("filepath"), filePath);
    m_callerRequest.PostReply(wxS("_callbackdone"), reply);
}
