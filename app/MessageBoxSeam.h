#pragma once

#include <wx/string.h>

#include <functional>

// None is a plain box without an icon.
enum class MessageIcon { Error, Warning, Information, None };

// Plain message boxes with one OK button and no parent window. Lower layers
// show them through this seam; the GUI installs real boxes, tests install a
// recorder, and without a handler nothing is shown.
class MessageBoxSeam {
public:
    using Handler = std::function<void(const wxString& caption, const wxString& text, MessageIcon icon)>;
    static void SetHandler(Handler handler);
    static void Show(const wxString& caption, const wxString& text, MessageIcon icon);
};
