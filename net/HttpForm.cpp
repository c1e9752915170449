/*
 * Collects the next request's query fields, post fields and extra headers in name-ordered maps,
 * where a repeated name keeps its last value, and turns each into its wire form as the request is
 * built. Each Take method hands its encoded part over and empties its map, so a second Take gives
 * only what was added since; Clear drops all three at once. Only the post map is locked, since
 * AddPostField may come from another thread.
 */
#include "net/HttpForm.h"

#include "app/Diagnostics.h"
#include "crypto/Codecs.h"

namespace {

const wxChar* const kEscapedCharacters = wxS("\"<>%\\^[]`+$,@:;/!#?=&|");

}  // namespace

wxString HttpForm::UrlEncode(const wxString& text)
{
    try {
        wxString out;
        // Room for the text plus a quarter, since each escape turns one character into three.
        out.reserve(text.length() + text.length() / 4);
        const wxString escaped(kEscapedCharacters);
        for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
            const wxUniChar c = *it;
            if (c == wxUniChar(' '))
                out += wxS('+');
            else if (escaped.Find(c) != wxNOT_FOUND)
                out += wxString::Format(wxS("%%%02X"), unsigned(c.GetValue()));
            else
                out += c;
        }
        return out;
    } catch (...) {
        ReportError(false, wxS("Http::UrlEncode crash caught, returning blank."));
        return wxString();
    }
}

void HttpForm::AddPostField(const wxString& name, const wxString& value)
{
    std::lock_guard<std::mutex> guard(m_postLock);
    m_post[name] = value;
}

void HttpForm::AddQueryField(const wxString& name, const wxString& value)
{
    m_query[name] = value;
}

void HttpForm::AddHeader(const wxString& name, const wxString& value)
{
    m_headers[name] = value;
}

wxString HttpForm::TakeObjectName(const wxString& path)
{
    wxString name = path;
    if (!m_query.empty()) {
        // Extends a query the path may already carry: "/a" becomes "/a?x=1", "/a?k=v" becomes
        // "/a?k=v&x=1".
        name += name.Find(wxS('?')) == wxNOT_FOUND ? wxS("?") : wxS("&");
        bool first = true;
        for (const auto& field : m_query) {
            if (!first)
                name += wxS("&");
            first = false;
            name += UrlEncode(field.first) + wxS("=") + UrlEncode(field.second);
        }
    }
    m_query.clear();
    return name;
}

std::vector<std::string> HttpForm::TakeHeaderLines(bool post)
{
    if (post)
        m_headers[wxS("Content-Type")] = wxS("application/x-www-form-urlencoded");
    // No "Expect: 100-continue" round trip; the service answers in one go.
    m_headers[wxS("Expect")] = wxString();
    m_headers[wxS("Accept")] = wxS("*/*");
    m_headers[wxS("Pragma")] = wxS("no-cache");
    m_headers[wxS("Cache-Control")] = wxS("no-cache");
    std::vector<std::string> lines;
    for (const auto& header : m_headers)
        lines.push_back(ToUtf8(header.first + wxS(":") + (header.second.empty() ? wxS("") : wxS(" ") + header.second)));
    m_headers.clear();
    return lines;
}

std::string HttpForm::TakeBody()
{
    wxString body;
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        for (const auto& field : m_post) {
            const wxString name = UrlEncode(field.first);
            const wxString value = UrlEncode(field.second);
            // An empty result from a non-empty input means UrlEncode failed, so the field is left
            // out rather than sent blank.
            if (name.empty() && !field.first.empty())
                continue;
            if (value.empty() && !field.second.empty())
                continue;
            if (!body.empty())
                body += wxS("&");
            body += name + wxS("=") + value;
        }
        m_post.clear();
    }
    std::string bytes = ToUtf8(body);
    // Blanks the form text before it goes out of scope; the body lives on only as the returned
    // bytes.
    body.assign(body.length(), wxS(' '));
    return bytes;
}

void HttpForm::Clear()
{
    m_headers.clear();
    m_query.clear();
    std::lock_guard<std::mutex> guard(m_postLock);
    m_post.clear();
}
