#pragma once

#include <wx/string.h>

class SiteListCtrl;
class wxPoint;
class wxToolBar;

// The commands on the selected sites: copying a field of each to the
// clipboard, copying a cell, and showing the passwords. A protected site's
// password and notes, and the passwords as a whole, are given only after the
// master password is asked for again.
class SiteCommands {
public:
    SiteCommands(wxToolBar* toolbar, SiteListCtrl* sites);

    // The passwords-shown state: the check state of the Show Passwords tool.
    bool PasswordsShown() const;
    // The field of every selected site, one a line, to the clipboard. key is
    // "username", "password", "url", "extra", "name" or "group".
    void CopySelectedField(const wxString& key);
    // The cell at at, in the site list's rows window, to the clipboard; in
    // the Password column, the passwords of the selected sites.
    void CopyCellAt(const wxPoint& at);
    // Copies text and tells the user what was copied (passwords unnamed).
    static void ShowCopiedNotice(const wxString& text, bool isPassword);
    // Asks for the master password again; true when it is the right one.
    static bool RepromptMasterPassword();

    // The menu's Reveal Passwords: turns the tool over and shows the list so.
    void TogglePasswords();
    // The tool was just turned over: on, it stays on only with the master
    // password.
    void PasswordsToolToggled();

private:
    wxToolBar* m_toolbar;
    SiteListCtrl* m_sites;
};
