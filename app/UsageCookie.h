#pragma once

#include <wx/string.h>

class Properties;

// A random number from 0 to 32767.
int RandomNumber();

// Counts this run in the usage cookie file name in the state folder: a file
// "<seconds>_<random>=<runs>" made on the first run. Sets the string property
// "trackingcookie" to the part before "=" and the number property
// "trackingruns" to the new run count (0 when the file cannot be used).
// Failures are reported.
void UpdateUsageCookie(const wxString& name, Properties& properties);
