/*
 * Hooks every modal dialog for the script's lifetime: Enter records what the dialog shows and
 * answers it with the oldest queued answer instead of letting it run.
 */
#include "tests/ui/support/DialogScript.h"

#include "ui/common/DialogSeam.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

DialogScript::DialogScript()
{
    Register();
}

DialogScript::~DialogScript()
{
    Unregister();
}

void DialogScript::SetNextAnswer(int buttonId)
{
    m_answers.push_back([buttonId](wxDialog&) { return buttonId; });
}

void DialogScript::SetNextAnswer(Answer answer)
{
    m_answers.push_back(std::move(answer));
}

int DialogScript::Enter(wxDialog* dialog)
{
    Shown record;
    record.caption = dialog->GetTitle();
    // Text, style and icon are filled in only for message boxes; other dialogs keep the defaults.
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        record.text = box->GetMessage();
        record.style = box->GetMessageDialogStyle();
        record.icon = DialogSeam::IconOf(record.style);
    }
    // Recorded before the answer check, so an unexpected dialog still appears in shown.
    shown.push_back(record);
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected dialog \"" << record.caption.utf8_string() << "\": " << record.text.utf8_string();
        return wxID_CANCEL;
    }
    const Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer(*dialog);
}

void DialogScript::Exit(wxDialog*)
{
}
