#pragma once

#include <wx/string.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

// The fields and extra headers of the next request, and their encoding: the
// query fields after the path, the post fields as a form body, the headers as
// lines. Each Take hands its part over and forgets it. AddPostField is safe
// from any thread.
class HttpForm {
public:
    // Escapes text as Http::UrlEncode describes.
    static wxString UrlEncode(const wxString& text);

    void AddPostField(const wxString& name, const wxString& value);
    void AddQueryField(const wxString& name, const wxString& value);
    void AddHeader(const wxString& name, const wxString& value);

    // path followed by the query fields.
    wxString TakeObjectName(const wxString& path);
    // "Name: value" lines of the extra headers and of those every request
    // carries; post adds the form's content type.
    std::vector<std::string> TakeHeaderLines(bool post);
    // The post fields as an application/x-www-form-urlencoded body.
    std::string TakeBody();

    void Clear();

private:
    std::map<wxString, wxString> m_headers;
    std::map<wxString, wxString> m_query;
    std::map<wxString, wxString> m_post;
    std::mutex m_postLock;
};
