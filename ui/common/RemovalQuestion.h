#pragma once

class wxString;
class wxWindow;

// Asks before a remembered entry is taken off a list, naming it, so that a
// stray Enter on a remove button deletes nothing unseen. No is the default.
class RemovalQuestion {
public:
    static bool Confirm(wxWindow* parent, const wxString& entry);
};
