/*
 * Drives the running program from lines on standard input and answers each with one line on
 * standard output. A wxTimer polls every 20 ms: it either checks the condition a pending command
 * waits on, or reads standard input without blocking, cuts off one line and dispatches it through
 * Run. While a wait is pending no input is read, so commands run strictly one at a time. As a
 * modal dialog hook it settles dialogs without showing them, handing the kept master password to a
 * reprompt and letting through only the file chooser that "chooser" asks for. Command lines,
 * fields and the password are wiped once they have been used.
 */
#include "tests/ui/lock/ScriptControl.h"

#include "crypto/SecureWipe.h"
#include "ui/app/App.h"
#include "ui/app/VaultLock.h"
#include "ui/export/Frameexport.h"
#include "ui/main/Frame.h"
#include "ui/main/SiteFacts.h"
#include "ui/main/SiteListCtrl.h"
#include "ui/open/Frameopen.h"
#include "ui/open/SecretText.h"
#include "vault/VaultData.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filepicker.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PollMs = 20;
// 1500 polls of 20 ms, about 30 seconds.
constexpr int WaitPolls = 30000 / PollMs;

// Splits on tabs and always returns at least one field. Example: "a\t\tb" gives "a", "" and "b",
// and a trailing tab adds an empty last field.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

void WipeAll(std::vector<std::string>& fields)
{
    for (std::string& field : fields)
        SecureWipe(field);
}

// Delivered synchronously as if the control had sent it; a radio button event carries 1 so that
// handlers read it as selected.
void Send(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (type == wxEVT_RADIOBUTTON)
        event.SetInt(1);
    control->ProcessWindowEvent(event);
}

void ChooseMenuItem(Frame& frame, wxMenuItem* item)
{
    wxCommandEvent event(wxEVT_MENU, item->GetId());
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
}

// Clears the selection on every row (-1), selects the one row, then delivers the item-selected
// event with its index so the frame's handlers show that site.
void SelectRow(SiteListCtrl& list, long row)
{
    list.SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list.EnsureVisible(row);
    wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, list.GetId());
    selected.SetEventObject(&list);
    selected.m_itemIndex = row;
    list.GetEventHandler()->ProcessEvent(selected);
}

}  // namespace

ScriptControl::ScriptControl(App& app) : m_app(app)
{
    Register();
    // Non-blocking, so the read in OnPoll returns at once when no input is waiting instead of
    // freezing the GUI thread.
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    m_poll.Bind(wxEVT_TIMER, &ScriptControl::OnPoll, this);
    m_poll.Start(PollMs);
    // Sent last, so by the time the test reads it the hook and the timer are already live.
    Answer("ready " + std::to_string(getpid()));
}

ScriptControl::~ScriptControl()
{
    // Stopped first so that no poll runs while the members are being torn down.
    m_poll.Stop();
    Unregister();
    WipeText(m_password);
    SecureWipe(m_input);
}

// Returning wxID_NONE lets the dialog be shown as usual; any other value is taken as its result
// without showing it.
int ScriptControl::Enter(wxDialog* dialog)
{
    if (m_showChooser && dynamic_cast<wxFileDialog*>(dialog)) {
        // Kept as a weak reference so the chooser wait can test it safely even after the dialog is
        // gone.
        m_chooser = dialog;
        return wxID_NONE;
    }
    if (auto* reprompt = dynamic_cast<wxPasswordEntryDialog*>(dialog))
        reprompt->SetValue(m_password);
    return wxID_OK;
}

void ScriptControl::Answer(const std::string& text)
{
    // Flushed at once, because stdout is a pipe and the test is blocked waiting for this line.
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Replaces any earlier wait and restarts the timeout count.
void ScriptControl::AnswerWhen(const std::string& command, std::function<bool()> done)
{
    m_waitingCommand = command;
    m_waitingFor = std::move(done);
    m_waitedPolls = 0;
}

void ScriptControl::OnPoll(wxTimerEvent&)
{
    if (m_waitingFor) {
        if (m_waitingFor()) {
            m_waitingFor = nullptr;
            Answer("ok " + m_waitingCommand);
        } else if (++m_waitedPolls > WaitPolls) {
            m_waitingFor = nullptr;
            Answer("error " + m_waitingCommand + ": timed out");
        }
        return;
    }
    char buffer[4096];
    // With nothing waiting, read returns -1 and the existing buffer is still searched for a
    // complete line.
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0)
        m_input.append(buffer, static_cast<size_t>(n));
    // The stack buffer may have held a password, so it is wiped whether or not anything was read.
    SecureWipe(buffer, sizeof buffer);
    // Only one line is run per poll; any later lines stay in m_input for the polls that follow.
    const size_t end = m_input.find('\n');
    if (end == std::string::npos)
        return;
    std::string line = m_input.substr(0, end);
    std::string rest = m_input.substr(end + 1);
    // The old buffer is wiped before it is replaced, and the temporary rest after it has been
    // copied in.
    SecureWipe(m_input);
    m_input = rest;
    SecureWipe(rest);
    Run(line);
    SecureWipe(line);
}

void ScriptControl::Run(std::string& line)
{
    // Everything up to the first tab, or the whole line when there is no tab.
    const std::string command = line.substr(0, line.find('\t'));
    if (command == "open")
        Open(line);
    else if (command == "service")
        SetService(line);
    else if (command == "openservice")
        OpenFromService(line, true);
    else if (command == "startopen")
        OpenFromService(line, false);
    else if (command == "chooser")
        ShowChooser();
    else if (command == "notes")
        SelectSiteWithNotes();
    else if (command == "browse")
        Browse();
    else if (command == "reveal")
        Reveal();
    else if (command == "copy")
        CopyPassword();
    else if (command == "lock")
        Lock();
    else if (command == "sessionready")
        AnswerWhen(command, [this] { return m_app.vaultLock && m_app.vaultLock->SessionSubscriptions() >= 2; });
    else if (command == "waitlocked")
        AnswerWhen(command, [this] { return LockCompleted(); });
    else if (command == "quit") {
        // Answered first, because Exit may end the program before any later answer could be
        // written.
        Answer("ok quit");
        ChooseMenuItem(*m_app.frame, m_app.frame->menuItemExit);
    } else
        Answer("error " + command + ": unknown command");
}

void ScriptControl::Open(std::string& line)
{
    // Four fields: the command, email, password and path.
    std::vector<std::string> fields = Fields(line);
    Frameopen* window = FillInOpen(fields, 4, "open");
    if (!window)
        return;
    window->fileRadio->SetValue(true);
    Send(window->fileRadio, wxEVT_RADIOBUTTON);
    window->dataFileCombo->SetValue(wxString::FromUTF8(fields[3]));
    // Wiped once their values sit in the controls, before Open starts working with them.
    WipeAll(fields);
    Send(window->openButton, wxEVT_BUTTON);
    // Finished once the frame holds a vault and the open window is gone.
    AnswerWhen("open", [this] { return m_app.frame->Vault() && !m_app.frameopen; });
}

void ScriptControl::SetService(const std::string& line)
{
    const std::vector<std::string> fields = Fields(line);
    // Exactly the command and one URL; a URL containing a tab would give three fields and is
    // refused.
    if (fields.size() != 2) {
        Answer("error service: needs the URL");
        return;
    }
    m_app.properties.SetString(wxS("URLPrefix2"), wxString::FromUTF8(fields[1]));
    Answer("ok service");
}

Frameopen* ScriptControl::FillInOpen(std::vector<std::string>& fields, size_t count, const std::string& command)
{
    // Shows the open window through the frame's own command when it is not already up.
    if (!m_app.frameopen)
        m_app.frame->DeliverOpenCommand();
    auto* window = static_cast<Frameopen*>(m_app.frameopen);
    if (fields.size() != count || !window) {
        WipeAll(fields);
        // count - 1 is the number of fields after the command, for example 3 for open.
        Answer("error " + command + ": needs the open window and " + std::to_string(count - 1) + " fields");
        return nullptr;
    }
    window->emailCombo->SetValue(wxString::FromUTF8(fields[1]));
    // Kept for later reprompts, which Enter fills from it until Reveal or Lock wipes it.
    m_password = wxString::FromUTF8(fields[2]);
    window->passwordText->SetValue(m_password);
    return window;
}

// With wait, answered when the vault is open; without it, as soon as a progress window exists, so
// the test can act while the request is still running.
void ScriptControl::OpenFromService(std::string& line, bool wait)
{
    const std::string command = wait ? "openservice" : "startopen";
    std::vector<std::string> fields = Fields(line);
    Frameopen* window = FillInOpen(fields, 3, command);
    if (!window)
        return;
    WipeAll(fields);
    window->serviceRadio->SetValue(true);
    Send(window->serviceRadio, wxEVT_RADIOBUTTON);
    Send(window->openButton, wxEVT_BUTTON);
    if (wait)
        AnswerWhen(command, [this] { return m_app.frame->Vault() && !m_app.frameopen; });
    else
        AnswerWhen(command, [this] { return m_app.frameprogress != nullptr; });
}

// The chooser runs a modal loop of its own. The button is pressed after this
// poll has returned: GLib does not run a timer again while its handler runs,
// and the polls must go on inside that loop to answer and take the next
// commands.
void ScriptControl::ShowChooser()
{
    ChooseMenuItem(*m_app.frame, m_app.frame->menuItemExport);
    auto* window = dynamic_cast<Frameexport*>(m_app.frameexport);
    if (!window) {
        Answer("error chooser: no export window");
        return;
    }
    // Stays set from here on; Enter then keeps the next file dialog it sees as m_chooser.
    m_showChooser = true;
    AnswerWhen("chooser", [this] { return m_chooser && m_chooser->IsModal() && m_chooser->IsShown(); });
    wxWindow* browse = window->filePicker->GetPickerCtrl();
    m_app.CallAfter([browse] { Send(browse, wxEVT_BUTTON); });
}

void ScriptControl::SelectSiteWithNotes()
{
    SiteListCtrl& list = *m_app.frame->siteList;
    for (size_t row = 0; row < list.rows.Count(); ++row) {
        const Account& site = list.rows.Site(row);
        // Picks the first row whose "extra" attribute is non-empty, passing over protected sites.
        if (!site.attributes.Get("extra").empty() && !SiteFacts::Protected(site)) {
            SelectRow(list, static_cast<long>(row));
            Answer("ok notes");
            return;
        }
    }
    Answer("error notes: no site has notes");
}

// Each site's notes shown and its row drawn, as a user going down the list
// sees them: every one leaves copies in the toolkit.
void ScriptControl::Browse()
{
    SiteListCtrl& list = *m_app.frame->siteList;
    for (size_t row = 0; row < list.rows.Count(); ++row) {
        SelectRow(list, static_cast<long>(row));
        // Update repaints at once, so every row and its notes are actually drawn before the next
        // selection.
        list.Update();
        m_app.frame->notesText->Update();
    }
    Answer("ok browse");
}

void ScriptControl::Reveal()
{
    ChooseMenuItem(*m_app.frame, m_app.frame->menuItemRevealPasswords);
    // Wiped only after the menu command, because a reprompt during that command reads it through
    // Enter.
    WipeText(m_password);
    if (!m_app.frame->PasswordsShown()) {
        Answer("error reveal: the passwords are not shown");
        return;
    }
    m_app.frame->siteList->Update();
    Answer("ok reveal");
}

void ScriptControl::CopyPassword()
{
    SiteListCtrl& list = *m_app.frame->siteList;
    for (size_t row = 0; row < list.rows.Count(); ++row) {
        const Account& site = list.rows.Site(row);
        // The first site with a password that is neither shared nor protected; success is judged
        // by the app's last copied text.
        if (!SiteFacts::Password(site).empty() && !SiteFacts::Shared(site) && !SiteFacts::Protected(site)) {
            SelectRow(list, static_cast<long>(row));
            ChooseMenuItem(*m_app.frame, m_app.frame->menuItemCopyPassword);
            Answer(m_app.lastCopiedText.empty() ? "error copy: nothing was copied" : "ok copy");
            return;
        }
    }
    Answer("error copy: no site has a password to copy");
}

void ScriptControl::Lock()
{
    // After the lock no reprompt can come; the test looks for this too.
    WipeText(m_password);
    ChooseMenuItem(*m_app.frame, m_app.frame->menuItemLock);
    AnswerWhen("lock", [this] { return LockCompleted(); });
}

// A lock during an open leaves no progress window and nothing the open staged.
bool ScriptControl::LockCompleted() const
{
    // Besides the vault being gone, the open window must be up again and no open may still be
    // running.
    return m_app.vaultLock && !m_app.vaultLock->Locking() && !m_app.frame->Vault() && m_app.frameopen != nullptr &&
        !m_app.frameprogress && !m_app.vaultLock->OpenRunning();
}
