#pragma once

#include <wx/string.h>

struct BrowserInfo;
class OsInfo;
class Properties;
class wxEVENT;

// The feedback form's checks and the "fobbetfeedback" request it sends.
class FeedbackRequest {
public:
    static const wxString Command;  // "fobbetfeedback"

    // The two subjects offered, in this order (before translation).
    static const wxString ProblemSubject;  // "I encountered a problem using Fobbet"
    static const wxString SuggestionSubject;  // "I have a suggestion to improve Fobbet"

    // Error texts beside the fields (translated); empty when the field is
    // acceptable. The email is optional, but one that is given must be a
    // plain ASCII address.
    static wxString EmailError(const wxString& email);
    static wxString SubjectError(const wxString& subject);
    static wxString MessageError(const wxString& message);

    // Sets the request's form fields. osInfo and browserInfo are the
    // application's records; without them their fields read "unknown".
    static void SetFields(wxEVENT& request, const wxString& email, const wxString& subject, const wxString& message,
        const Properties& properties, const OsInfo* osInfo, const BrowserInfo* browserInfo);
};
