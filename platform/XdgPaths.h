#pragma once

#include <wx/string.h>

#include <vector>

// The per-user folders of the XDG base-directory layout. Every folder the
// program creates for itself is private to the user (mode 0700).
class XdgPaths {
public:
    // $XDG_STATE_HOME/fobbet/ (default ~/.local/state/fobbet/), created 0700.
    // Ends in '/'. Empty when it cannot be made.
    static wxString StateFolder();

    // $XDG_CONFIG_HOME/fobbet/ (default ~/.config/fobbet/), created 0700.
    static wxString ConfigFolder();

    // $XDG_DATA_HOME (default ~/.local/share), not created, no trailing '/'.
    static wxString DataHome();

    // $XDG_CONFIG_HOME (default ~/.config), not created, no trailing '/'.
    static wxString ConfigHome();

    // The absolute entries of $XDG_CONFIG_DIRS in order (default /etc/xdg),
    // no trailing '/'.
    static std::vector<wxString> ConfigDirs();

    // Creates every missing folder of path; the last one gets mode 0700.
    // True when the folder exists afterwards.
    static bool EnsurePrivateFolder(const wxString& path);
};
