/*
 * Holds the feedback form's checks and fills the "fobbetfeedback" request. Each check returns a
 * translated error text, or an empty string when its field passes. SetFields copies the three
 * fields and the application details into string parameters, using "unknown" wherever a detail is
 * missing.
 */
#include "ui/feedback/FeedbackRequest.h"

#include "app/BrowserInfo.h"
#include "app/EmailAddress.h"
#include "app/OsInfo.h"
#include "app/Properties.h"
#include "messaging/wxEVENT.h"

#include <wx/translation.h>

// Kept untranslated; the window translates the subjects when it lists them.
const wxString FeedbackRequest::Command = wxS("fobbetfeedback");
const wxString FeedbackRequest::ProblemSubject = wxS("I encountered a problem using Fobbet");
const wxString FeedbackRequest::SuggestionSubject = wxS("I have a suggestion to improve Fobbet");

namespace {

const wxString Unknown = wxS("unknown");

bool IsAscii(const wxString& text)
{
    // Any code point of 128 or above fails; for example, "ü" (252) makes the whole address fail.
    for (const wxUniChar c : text) {
        if (c.GetValue() >= 128)
            return false;
    }
    return true;
}

}  // namespace

wxString FeedbackRequest::EmailError(const wxString& email)
{
    if (email.empty() || (IsAscii(email) && IsValidEmail(email)))
        return wxString();
    return _("The email entered is invalid");
}

wxString FeedbackRequest::SubjectError(const wxString& subject)
{
    // Only an empty subject fails; text of spaces passes.
    return subject.empty() ? _("Please enter or choose a subject") : wxString();
}

wxString FeedbackRequest::MessageError(const wxString& message)
{
    return message.empty() ? _("Please enter a message") : wxString();
}

void FeedbackRequest::SetFields(wxEVENT& request, const wxString& email, const wxString& subject,
    const wxString& message, const Properties& properties, const OsInfo* osInfo, const BrowserInfo* browserInfo)
{
    request.SetStringParam(wxS("cmd"), Command);
    request.SetStringParam(wxS("email"), email);
    request.SetStringParam(wxS("subject"), subject);
    request.SetStringParam(wxS("message"), message);
    request.SetStringParam(wxS("tsappname"), properties.GetString(wxS("TessarinAppName"), Unknown));
    request.SetStringParam(wxS("tsversion"), properties.GetString(wxS("TessarinVersion"), Unknown));
    // "cookie" is always "unknown" and "numruns" always "0".
    request.SetStringParam(wxS("cookie"), Unknown);
    request.SetStringParam(wxS("numruns"), wxS("0"));
    request.SetStringParam(wxS("username"), properties.GetString(wxS("server_username"), Unknown));
    // A null osInfo or browserInfo gives "unknown" for its fields.
    request.SetStringParam(wxS("osversion"), osInfo ? osInfo->GetOsDescription() : Unknown);
    request.SetStringParam(wxS("ffversion"), browserInfo ? browserInfo->ffVersion : Unknown);
    request.SetStringParam(wxS("ieversion"), browserInfo ? browserInfo->ieVersion : Unknown);
}
