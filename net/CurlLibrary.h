#pragma once

#include <curl/curl.h>

#include <string>

// libcurl, loaded at run time on its first use instead of being linked.
//
// Linked, libcurl pulls some thirty shared libraries (TLS, Kerberos, LDAP,
// SSH...) into every process at start, whose loading and relocation cost
// about 10 ms before main(), nearly as long as the rest of exporting a
// small data file takes. Only an exchange with the service needs them, so
// the programs load the library when the first exchange starts.
//
// Each function is reached through a pointer whose type comes from
// <curl/curl.h> itself and whose name is libcurl's without the "curl_"
// prefix (easy_setopt for curl_easy_setopt).
class CurlLibrary {
public:
    // The process's library: loaded and initialised (curl_global_init) by
    // the first call, from whichever thread makes it; never unloaded, as
    // threads may still use it while the process ends.
    static const CurlLibrary& Shared();

    // Loads soname (dlopen) and resolves every function. Failure leaves the
    // object not ready, with the reason in GetError().
    explicit CurlLibrary(const char* soname);
    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // Every function resolved and curl_global_init succeeded.
    bool IsReady() const { return m_ready; }
    // Why the library is not ready: CURLE_FAILED_INIT when it or one of its
    // functions is missing, else what curl_global_init returned.
    CURLcode GetFailure() const { return m_failure; }
    const std::string& GetError() const { return m_error; }

    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_global_cleanup) global_cleanup = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;

    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;

    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;

    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_dup) url_dup = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;

private:
    bool Load(const char* soname);
    template <typename Function> bool Resolve(Function& function, const char* name);
    bool Fail(const std::string& error);

    void* m_handle = nullptr;
    bool m_ready = false;
    bool m_initialised = false;
    CURLcode m_failure = CURLE_FAILED_INIT;
    std::string m_error;
};
