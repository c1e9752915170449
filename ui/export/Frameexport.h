#pragma once

#include "messaging/wxEVENT.h"
#include "ui/common/FieldErrorDisplay.h"
#include "ui/common/FieldFocus.h"
#include "ui/export/ExportChoices.h"
#include "ui/export/FBframeexport.h"

// The export window: checks the master password and the output file, writes
// the encrypted copy of the open data itself and leaves the CSV to the main
// window, which holds the vault. It answers its caller with "exportsuccess",
// "exportcsv" (with "filepath") or "ok", and the caller closes it.
class Frameexport : public FBframeexport, public FieldFocus {
public:
    static constexpr int EventId = 17;

    // request names the caller, its event id and the completion command; the
    // window floats on parent.
    explicit Frameexport(const wxEVENT& request, wxWindow* parent = nullptr);
    ~Frameexport() override;

    // Messages addressed to the window; none asks anything of it.
    void Events(wxEVENT& message);

    // The user's documents folder, where the default output files go.
    static wxString DocumentsFolder();

    // FieldFocus: the first field showing an error, else the password.
    wxWindow* FieldNeedingAttention() override;

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnEncryptedChosen(wxCommandEvent& event) override;
    void OnCsvChosen(wxCommandEvent& event) override;
    void OnPasswordText(wxCommandEvent& event) override;
    void OnLocationText(wxCommandEvent& event) override;
    void OnRemoveEntry(wxCommandEvent& event) override;
    void OnFileChosen(wxFileDirPickerEvent& event) override;
    void OnRememberPassword(wxCommandEvent& event) override;
    void OnExport(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;

private:
    void ClearError(FieldErrorDisplay& error);
    void ApplyChoices(const ExportChoices& choices);
    ExportChoices CurrentChoices() const;
    void SaveChoices();
    // Offers the default file of type when the location does not end in it.
    void OfferDefault(const wxString& type, const wxString& ending);
    // Shows every error the fields have; true when there is none.
    bool CheckFields();
    bool ConfirmReplace(const wxString& path);
    void AddLocation(const wxString& path);
    void ReplyToCaller(const wxString& action, const wxString& filePath = wxString());

    wxEVENT m_callerRequest;
    FieldErrorDisplay m_passwordError;
    FieldErrorDisplay m_locationError;
    // Where the two default files are offered.
    wxString m_documentsFolder;
};
