#pragma once

#include <wx/stattext.h>

// The line a second-factor dialog shows when the service did not accept the
// answer given before and asks again. Hidden until revealed.
class RefusedAnswerText : public wxStaticText {
public:
    static const wxString Text;  // "Your previous answer was not accepted. Please try again."

    explicit RefusedAnswerText(wxWindow* parent);

    // Shows the line and lays the dialog out again around it.
    void Reveal();
};
