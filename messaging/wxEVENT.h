#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>
#include <map>

struct XmlData;
class wxEVENT;

wxDECLARE_EVENT(wxEVT_MESSAGE, wxEVENT);

// The program's message between windows, the application object and the
// worker threads: a command named by the string parameter "cmd" plus named
// parameters. Numbers stay 32-bit; addresses (the caller's handler, parsed
// data, buffers) go in their own table so they are never truncated.
//
// It propagates like a command event: a message a handler does not take goes
// on to the parent window and finally to the application object.
class wxEVENT : public wxEvent {
public:
    explicit wxEVENT(int eventId = 0);
    wxEVENT(const wxEVENT& other);
    wxEVENT& operator=(const wxEVENT&) = delete;

    wxEvent* Clone() const override;
    wxEventCategory GetEventCategory() const override { return wxEVT_CATEGORY_USER_INPUT; }

    // "_caller", "_eventid" and "_callbackdone": whom to answer, with which
    // event id and which command; and the request's serial (ReplyCancel).
    void SetCaller(wxEvtHandler* handler, int eventId, const wxString& completionCommand);
    wxEvtHandler* GetCaller() const;

    void SetStringParam(const wxString& key, const wxString& value);
    void SetLongParam(const wxString& key, int32_t value);
    void SetPointerParam(const wxString& key, void* value);

    // A missing key is reported and answered with an empty value.
    wxString GetStringParam(const wxString& key) const;
    int32_t GetLongParam(const wxString& key) const;
    void* GetPointerParam(const wxString& key) const;

    // As the getters, then the key is removed.
    int32_t TakeLongParam(const wxString& key);
    void* TakePointerParam(const wxString& key);

    bool HasParam(const wxString& key) const;

    // "_xmldata": the parsed response; the reply's receiver owns it.
    void SetXmlData(XmlData* data);

    // Sets "cmd" and queues a clone on the handler (when there is one); the
    // caller keeps its own message. Safe from any thread.
    static void PostToHandler(wxEvtHandler* handler, wxEVENT& message, const wxString& command);

    // Answering a request: true when it names "_caller", "_eventid" and the
    // reply command under callbackKey ("_callbackdone" for the final reply,
    // "_callbackprogress" for progress).
    bool CanReply(const wxString& callbackKey) const;
    // Gives reply the request's "_eventid" and serial and posts it to
    // "_caller" with the command under callbackKey. False (nothing posted)
    // when CanReply is, or when the request was cancelled.
    bool PostReply(const wxString& callbackKey, wxEVENT& reply) const;
    // A reply (or request) whose request was cancelled after it was posted.
    bool AnswersCancelledRequest() const;

    // "_requestserial"
    static const wxString RequestSerialKey;

    std::map<wxString, wxString> strings;
    std::map<wxString, int32_t> longs;
    std::map<wxString, void*> pointers;
};
