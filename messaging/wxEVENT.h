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
// parameters. Numbers stay 32-bit; addresses (parsed data, buffers) go in
// their own table so they are never truncated. The caller to answer is named
// by its number (ReplyTargets), never by address.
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

    // "_caller" (handler's number), "_eventid" and "_callbackdone": whom to
    // answer, with which event id and which command; and the request's
    // serial (ReplyCancel). Call on the thread that processes pending events.
    void SetCaller(wxEvtHandler* handler, int eventId, const wxString& completionCommand);
    // The caller, while it exists and has not been closed; null otherwise.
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
    // Gives reply the request's "_eventid" and the command under
    // callbackKey, and queues it for "_caller" (ReplyTargets::Post): it is
    // delivered if the caller is still there, dropped otherwise. Safe from
    // any thread. False (nothing posted; what reply points to is still the
    // sender's) when CanReply is, or when the request was cancelled
    // (ReplyCancel).
    bool PostReply(const wxString& callbackKey, wxEVENT& reply) const;
    // A reply (or request) whose request was cancelled after it was posted.
    bool AnswersCancelledRequest() const;

    // "_requestserial"
    static const wxString RequestSerialKey;

    // Overwrites every text value in place and empties all three tables, for
    // a message that may have carried a secret. What the pointers point to
    // is left alone.
    void Wipe();

    // Frees what the receiver of an undelivered message would have owned:
    // "_xmldata" (XmlData) and "xmldata" (a decrypted document, a
    // std::string, wiped first).
    void ReleaseOwnedPointers();

    std::map<wxString, wxString> strings;
    std::map<wxString, int32_t> longs;
    std::map<wxString, void*> pointers;
};
