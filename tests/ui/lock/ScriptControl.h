#pragma once

#include <wx/modalhook.h>
#include <wx/timer.h>

#include <functional>
#include <string>

class App;

// The test build's remote control: commands come one a line on standard
// input and each is answered with one line on standard output, so a test in
// another process can drive the real program and read its memory between
// steps. Commands are carried out on the GUI thread, through the same events
// the menus, tools and fields send. Dialogs are answered without being shown:
// OK to every box, the master password to the reprompt.
//
//   open<TAB>email<TAB>password<TAB>path   File, Open if needed; file radio, Open
//   notes                                  selects a site with notes
//   browse                                 selects the sites one by one
//   reveal                                 Show Passwords (reprompt answered)
//   copy                                   copies the selected site's password
//   lock                                   File, Lock
//   sessionready                           the session bus listener is up
//   waitlocked                             waits until a lock has completed
//   quit                                   File, Exit
//
// Answers: "ok <command>" or "error <command>: <why>"; at start "ready <pid>".
class ScriptControl : public wxModalDialogHook {
public:
    explicit ScriptControl(App& app);
    ~ScriptControl() override;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    void OnPoll(wxTimerEvent& event);
    void Run(std::string& line);
    void Open(std::string& line);
    void SelectSiteWithNotes();
    void Browse();
    void Reveal();
    void CopyPassword();
    void Lock();
    // Answers once done() holds, polled on the timer; error after timeout.
    void AnswerWhen(const std::string& command, std::function<bool()> done);
    void Answer(const std::string& text);
    bool LockCompleted() const;

    App& m_app;
    wxTimer m_poll;
    std::string m_input;
    std::string m_waitingCommand;
    std::function<bool()> m_waitingFor;
    int m_waitedPolls = 0;
    // The master password, while a reprompt may need it.
    wxString m_password;
};
