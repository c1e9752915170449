#pragma once

#include "app/MessageBoxSeam.h"

#include <wx/modalhook.h>
#include <wx/string.h>

#include <deque>
#include <functional>
#include <vector>

class wxDialog;

// Answers every modal dialog and message box while it exists, instead of
// showing it, and records what would have been shown. A test sets the next
// answer before the action that shows the dialog; a dialog with no answer
// waiting fails the test (and is cancelled).
class DialogScript : public wxModalDialogHook {
public:
    struct Shown {
        wxString caption;
        wxString text;  // message boxes only
        MessageIcon icon = MessageIcon::None;
        long style = 0;  // message boxes only
    };
    // Fills in the dialog's fields as the user would and returns the id of
    // the button pressed.
    using Answer = std::function<int(wxDialog& dialog)>;

    DialogScript();
    ~DialogScript() override;

    void SetNextAnswer(int buttonId);
    void SetNextAnswer(Answer answer);
    // Answers still waiting for their dialog.
    size_t PendingAnswers() const { return m_answers.size(); }

    std::vector<Shown> shown;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::deque<Answer> m_answers;
};
