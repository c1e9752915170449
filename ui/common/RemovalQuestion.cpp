/*
 * Asks through DialogSeam with a warning box, returning true only when Yes is pressed.
 */
#include "ui/common/RemovalQuestion.h"

#include "ui/common/DialogSeam.h"

#include <wx/intl.h>
#include <wx/string.h>

bool RemovalQuestion::Confirm(wxWindow* parent, const wxString& entry)
{
    // No is preselected, so Enter alone answers No.
    return DialogSeam::ShowMessage(_("Remove From the List?"),
               wxString::Format(_("Remove \"%s\" from the remembered entries?"), entry), MessageIcon::Warning,
               wxYES_NO | wxNO_DEFAULT, parent) == wxID_YES;
}
