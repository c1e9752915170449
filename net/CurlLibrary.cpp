#include "net/CurlLibrary.h"

#include <dlfcn.h>

namespace {

// The soname the development package links against; the one library of that
// name is the OpenSSL flavour of libcurl.
const char* const kSoname = "libcurl.so.4";

std::string LastDlError()
{
    const char* error = dlerror();
    return error ? error : "unknown error";
}

}  // namespace

const CurlLibrary& CurlLibrary::Shared()
{
    // A function-local static: its construction (dlopen, curl_global_init)
    // happens once, and a second thread waits until it is over.
    static const CurlLibrary* const shared = new CurlLibrary(kSoname);
    return *shared;
}

CurlLibrary::CurlLibrary(const char* soname)
{
    if (!Load(soname))
        return;
    const CURLcode result = global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        m_failure = result;
        m_error = easy_strerror(result);
        return;
    }
    m_initialised = true;
    m_failure = CURLE_OK;
    m_ready = true;
}

CurlLibrary::~CurlLibrary()
{
    if (m_initialised)
        global_cleanup();
    if (m_handle)
        dlclose(m_handle);
}

bool CurlLibrary::Load(const char* soname)
{
    // RTLD_LOCAL: libcurl's dependencies stay out of the global symbol
    // namespace, where they could shadow symbols of the program's own.
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return Fail(LastDlError());
    return Resolve(global_init, "curl_global_init") && Resolve(global_cleanup, "curl_global_cleanup") &&
        Resolve(free, "curl_free") && Resolve(easy_strerror, "curl_easy_strerror") &&
        Resolve(easy_init, "curl_easy_init") && Resolve(easy_setopt, "curl_easy_setopt") &&
        Resolve(easy_getinfo, "curl_easy_getinfo") && Resolve(easy_cleanup, "curl_easy_cleanup") &&
        Resolve(slist_append, "curl_slist_append") && Resolve(slist_free_all, "curl_slist_free_all") &&
        Resolve(multi_init, "curl_multi_init") && Resolve(multi_add_handle, "curl_multi_add_handle") &&
        Resolve(multi_remove_handle, "curl_multi_remove_handle") && Resolve(multi_perform, "curl_multi_perform") &&
        Resolve(multi_info_read, "curl_multi_info_read") && Resolve(multi_poll, "curl_multi_poll") &&
        Resolve(multi_wakeup, "curl_multi_wakeup") && Resolve(multi_cleanup, "curl_multi_cleanup") &&
        Resolve(url, "curl_url") && Resolve(url_dup, "curl_url_dup") && Resolve(url_set, "curl_url_set") &&
        Resolve(url_get, "curl_url_get") && Resolve(url_cleanup, "curl_url_cleanup");
}

template <typename Function> bool CurlLibrary::Resolve(Function& function, const char* name)
{
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address)
        return Fail(LastDlError());
    function = reinterpret_cast<Function>(address);
    return true;
}

bool CurlLibrary::Fail(const std::string& error)
{
    m_error = "libcurl cannot be loaded: " + error;
    return false;
}
