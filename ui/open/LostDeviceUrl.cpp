/*
 * Joins the scheme, the service domain, a page path and the URL-encoded account name into one
 * link.
 */
#include "ui/open/LostDeviceUrl.h"

#include "app/ServiceUrl.h"
#include "net/Http.h"

wxString LostDeviceUrl(const wxString& pagePath, const wxString& accountName)
{
    return wxS("https://") + wxString(ServiceDomain) + pagePath + Http::UrlEncode(accountName);
}
