#pragma once

#include <wx/string.h>

#include <vector>

// The service's domain name, fixed at build time (CMake cache variable
// FOBBET_SERVICE_DOMAIN). Plain ASCII, lower case.
extern const wxChar ServiceDomain[];

// "https://" + ServiceDomain + "/".
wxString DefaultServiceBaseUrl();

// Whether url may serve as the service base URL: http(s) with an optional port
// and path, no user part, query or fragment, whose host is ServiceDomain or one
// of its subdomains over https, or for development localhost, 127.0.0.1 or
// [::1] over http or https. Hosts compare case-insensitively.
bool IsAcceptedServiceUrl(const wxString& url);

// The service base URL from the override candidates, in the order they are
// looked up: each is cut to its first 255 characters, gets "https:" in front
// unless it begins with "http", and the first accepted one wins, with a "/"
// appended when it does not end in one. Without an accepted candidate, the
// default.
wxString ComputeServiceBaseUrl(const std::vector<wxString>& overrides);

// ComputeServiceBaseUrl over the values of "URLPrefix2" in the configuration
// files (user's first, then the system's).
wxString ServiceBaseUrl();
