/*
 * Implements the feedback window's behaviour. The constructor hides the error lines, lists the two
 * subjects, and preselects one from the request's "subject". It also binds each field so that
 * editing it clears that field's error. OnSend checks all three fields and posts the request to
 * the application's send thread, naming this window and EventId as the receiver. The answer comes
 * back through Events to FeedbackAnswered. That method closes the progress window, reports a
 * connection or service failure, or thanks the user and answers the caller "ok".
 */
#include "ui/feedback/Framefeedback.h"

#include "app/Diagnostics.h"
#include "messaging/ThreadSend.h"
#include "messaging/XmlData.h"
#include "ui/app/App.h"
#include "ui/common/DialogSeam.h"
#include "ui/common/KeyboardNavigation.h"
#include "ui/common/WindowStacking.h"
#include "ui/feedback/FeedbackRequest.h"
#include "ui/open/ServerFetcher.h"

#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <utility>

namespace {

// The answer command set on the request; Events acts only on messages carrying it.
const wxString AnswerCommand = wxS("fobbetfeedbackack");
const wxString ConnectivityText =
    wxS("We could not connect to the Internet.\nPlease check your Internet settings and try again.\nError: ");
const wxString ThanksCaption = wxS("Thank you for your feedback");
const wxString ThanksText = wxS("Your feedback was successfully sent.\n\nThank you!");

}  // namespace

Framefeedback::Framefeedback(const wxEVENT& request, wxWindow* parent)
    : FBframefeedback(parent), m_callerRequest(request), m_emailError(emailField, emailErrorIcon, emailErrorText),
      m_subjectError(subjectField, subjectErrorIcon, subjectErrorText),
      m_messageError(messageField, messageErrorIcon, messageErrorText)
{
    for (FieldErrorDisplay* error : {&m_emailError, &m_subjectError, &m_messageError})
        error->Clear();
    panel->Layout();
    // Append order fixes the indexes: 0 is the problem subject and 1 the suggestion. Any other
    // "subject" value leaves the field empty.
    subjectField->Append(wxGetTranslation(FeedbackRequest::ProblemSubject));
    subjectField->Append(wxGetTranslation(FeedbackRequest::SuggestionSubject));
    const wxString subject = m_callerRequest.GetStringParam(wxS("subject"));
    if (subject == wxS("problem"))
        subjectField->SetSelection(0);
    else if (subject == wxS("suggestion"))
        subjectField->SetSelection(1);
    for (FieldErrorDisplay* error : {&m_emailError, &m_subjectError, &m_messageError})
        ClearErrorOnEdit(*error);
    KeyboardNavigation::SkipComboArrow(subjectField);
    KeyboardNavigation::OnEscape(this, [this] { ReplyToCaller(wxS("ok")); });
    Bind(wxEVT_MESSAGE, &Framefeedback::Events, this, EventId);
}

wxWindow* Framefeedback::FieldNeedingAttention()
{
    for (const FieldErrorDisplay* error : {&m_emailError, &m_subjectError, &m_messageError}) {
        if (error->IsShown())
            return error->Field();
    }
    return emailField;
}

Framefeedback::~Framefeedback()
{
    Unbind(wxEVT_MESSAGE, &Framefeedback::Events, this, EventId);
}

void Framefeedback::OnClose(wxCloseEvent&)
{
    ReplyToCaller(wxS("ok"));
}

void Framefeedback::OnCancel(wxCommandEvent&)
{
    ReplyToCaller(wxS("ok"));
}

// The error lines take room in the form only while they are shown.
void Framefeedback::ClearErrorOnEdit(FieldErrorDisplay& error)
{
    // The lambda keeps a reference to a member display, which lives as long as the window. Skip
    // lets other text handlers still run.
    error.Field()->Bind(wxEVT_TEXT, [this, &error](wxCommandEvent& event) {
        event.Skip();
        if (!error.IsShown())
            return;
        error.Clear();
        panel->Layout();
    });
}

void Framefeedback::OnSend(wxCommandEvent&)
{
    const wxString email = emailField->GetValue();
    const wxString subject = subjectField->GetValue();
    const wxString message = messageField->GetValue();
    // All three checks run before any error is shown, so every failing field shows its error at
    // once.
    const std::pair<FieldErrorDisplay*, wxString> checks[] = {
        {&m_emailError, FeedbackRequest::EmailError(email)},
        {&m_subjectError, FeedbackRequest::SubjectError(subject)},
        {&m_messageError, FeedbackRequest::MessageError(message)},
    };
    bool failed = false;
    for (const auto& check : checks) {
        if (check.second.empty())
            continue;
        check.first->Show(check.second);
        failed = true;
    }
    if (failed) {
        panel->Layout();
        WindowStacking::FocusField(this);
        return;
    }

    App& app = TheApp();
    // Without a send thread, Send does nothing, and no progress window appears.
    if (!app.threadSend)
        return;
    app.ShowProgressWindow(this);
    wxEVENT request(0);
    FeedbackRequest::SetFields(
        request, email, subject, message, app.properties, app.osInfo.get(), app.browserInfo.get());
    // The answer comes back to this window as a message with EventId and AnswerCommand.
    request.SetCaller(this, EventId, AnswerCommand);
    app.threadSend->Post(FeedbackRequest::Command, request);
}

void Framefeedback::Events(wxEVENT& message)
{
    if (message.GetStringParam(wxS("cmd")) == AnswerCommand)
        FeedbackAnswered(message);
}

void Framefeedback::FeedbackAnswered(wxEVENT& message)
{
    App& app = TheApp();
    app.CloseProgressWindow(this);
    // When present, the XML payload is taken from the message and freed by unique_ptr on every
    // return.
    std::unique_ptr<XmlData> response(
        static_cast<XmlData*>(message.HasParam(wxS("_xmldata")) ? message.TakePointerParam(wxS("_xmldata")) : nullptr));
    const int32_t rc = message.GetLongParam(wxS("rc"));
    // A nonzero rc is appended to the text; for example, 7 gives "…Error: 7". The window stays
    // open so the user can send again.
    if (rc != 0) {
        DialogSeam::ShowMessage(wxGetTranslation(ServerFetcher::ConnectivityFailureCaption),
            wxGetTranslation(ConnectivityText) + wxString::Format(wxS("%d"), static_cast<int>(rc)), MessageIcon::Error,
            wxOK, this);
        return;
    }
    const wxString result = ServerFetcher::GetXMLRC(response.get());
    // Any service result other than "OK" is only passed to ReportError; the window stays open
    // without answering its caller.
    if (result != wxS("OK")) {
        ReportError(false, wxString::Format(wxS("fobbetfeedbackack error invalid xmlrc=%s"), result));
        return;
    }
    DialogSeam::ShowMessage(
        wxGetTranslation(ThanksCaption), wxGetTranslation(ThanksText), MessageIcon::Information, wxOK, this);
    // The caller gets "ok" only after the thanks message is dismissed.
    ReplyToCaller(wxS("ok"));
}

void Framefeedback::ReplyToCaller(const wxString& action)
{
    wxEVENT reply;
    reply.SetStringParam(wxS("action"), action);
    m_callerRequest.PostReply(wxS("_callbackdone"), reply);
}
