#pragma once

#include <cstddef>

class wxDialog;

// The message boxes and modal dialogs being shown through DialogSeam, so
// that the lock can close them all. A closed one returns wxID_CANCEL from its
// ShowModal, as if the user had cancelled it.
class OpenDialogs {
public:
    // Registers dialog while it is shown.
    class Scope {
    public:
        explicit Scope(wxDialog* dialog);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        wxDialog* m_dialog;
    };

    static size_t Count();
    static bool Contains(const wxDialog* dialog);
    // Asks every open dialog to close. Each closes when its own modal loop
    // runs again, so Count() falls to zero only once the calls that showed
    // them have returned. A native box not yet on the screen is asked again
    // by the next call.
    static void CloseAll();
};
