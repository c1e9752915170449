#pragma once

#include "bench/ControlClick.h"
#include "ui/open/Frameopen.h"

#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <string>

// Fills the open window as a user opening a data file does: email,
// password, the file choice (clicked, so the window follows it) and the
// file's path. Open is left to the caller.
inline void FillForDataFile(Frameopen& window, const char* email, const char* password, const std::string& path)
{
    window.emailCombo->SetValue(wxString::FromUTF8(email));
    window.passwordText->SetValue(wxString::FromUTF8(password));
    window.fileRadio->SetValue(true);
    Click(window.fileRadio, wxEVT_RADIOBUTTON);
    window.dataFileCombo->SetValue(wxString::FromUTF8(path.c_str()));
}
