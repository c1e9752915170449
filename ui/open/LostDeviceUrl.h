#pragma once

#include <wx/string.h>

// The page that disables a lost second factor for an account:
// "https://" + the service's domain + pagePath + the URL-encoded account.
wxString LostDeviceUrl(const wxString& pagePath, const wxString& accountName);
