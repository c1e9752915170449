#pragma once

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <string>
#include <vector>

class App;
class Frameopen;

// The test build's remote control: commands come one a line on standard
// input and each is answered with one line on standard output, so a test in
// another process can drive the real program and read its memory between
// steps. Commands are carried out on the GUI thread, through the same events
// the menus, tools and fields send. Dialogs are answered without being shown:
// OK to every box, the master password to the reprompt; only the file
// chooser asked for with "chooser" is shown.
//
//   open<TAB>email<TAB>password<TAB>path   File, Open if needed; file radio, Open
//   service<TAB>url                        the service's base URL from now on
//   openservice<TAB>email<TAB>password     File, Open if needed; service radio, Open
//   startopen<TAB>email<TAB>password       as openservice, answered once the
//                                          request is out
//   chooser                                File, Export; the browse button of the
//                                          export file, answered once the file
//                                          chooser is on the screen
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
    // File, Open if needed, email and password filled in; null (answered)
    // when the open window did not come or the line is not as wanted.
    Frameopen* FillInOpen(std::vector<std::string>& fields, size_t count, const std::string& command);
    void SetService(const std::string& line);
    void OpenFromService(std::string& line, bool wait);
    void ShowChooser();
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
    bool m_showChooser = false;
    wxWeakRef<wxDialog> m_chooser;
};
