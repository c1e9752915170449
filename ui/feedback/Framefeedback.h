#pragma once

#include "messaging/wxEVENT.h"
#include "ui/common/FieldErrorDisplay.h"
#include "ui/common/FieldFocus.h"
#include "ui/feedback/FBframefeedback.h"

// The feedback window: checks the form, sends it to the service as
// "fobbetfeedback" and thanks the user. It answers its caller with "ok" on
// Cancel, on close and after a successful send; the caller closes it.
class Framefeedback : public FBframefeedback, public FieldFocus {
public:
    static constexpr int EventId = 16;

    // request names the caller, its event id and the completion command;
    // its "subject" ("problem" or "suggestion") preselects a subject.
    // The window floats on parent.
    explicit Framefeedback(const wxEVENT& request, wxWindow* parent = nullptr);
    ~Framefeedback() override;

    // The service's answer, "fobbetfeedbackack".
    void Events(wxEVENT& message);

    // FieldFocus: the first field showing an error, else the email.
    wxWindow* FieldNeedingAttention() override;

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnSend(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;

private:
    void FeedbackAnswered(wxEVENT& message);
    // An error goes when its field is changed.
    void ClearErrorOnEdit(FieldErrorDisplay& error);
    void ReplyToCaller(const wxString& action);

    wxEVENT m_callerRequest;
    FieldErrorDisplay m_emailError;
    FieldErrorDisplay m_subjectError;
    FieldErrorDisplay m_messageError;
};
