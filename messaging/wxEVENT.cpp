/*
 * Implements the program's message: three keyed tables for text, 32-bit numbers and addresses,
 * which a copy duplicates deeply, plus a request and reply protocol built on reserved keys. The
 * sender stamps a request with SetCaller. The answering side checks CanReply and sends through
 * PostReply, which routes by the caller's number through ReplyTargets and lets ReplyCancel drop
 * answers to cancelled requests. Wipe and ReleaseOwnedPointers clean up a message that carried
 * secrets or owned data, before it is dropped.
 */
#include "messaging/wxEVENT.h"

#include "app/Diagnostics.h"
#include "crypto/SecureWipe.h"
#include "messaging/ReplyCancel.h"
#include "messaging/ReplyTargets.h"
#include "messaging/XmlData.h"
#include "vault/WideText.h"

#include <memory>
#include <string>

wxDEFINE_EVENT(wxEVT_MESSAGE, wxEVENT);

const wxString wxEVENT::RequestSerialKey = wxS("_requestserial");

namespace {

// Deep copies: a clone crosses threads and must share no string buffer.
std::map<wxString, wxString> CopyStrings(const std::map<wxString, wxString>& source)
{
    std::map<wxString, wxString> copy;
    for (const auto& entry : source)
        copy.emplace(entry.first.Clone(), entry.second.Clone());
    return copy;
}

template <typename Value> std::map<wxString, Value> CopyValues(const std::map<wxString, Value>& source)
{
    std::map<wxString, Value> copy;
    // Numbers and addresses are copied as values: a pointer in the clone points to the same object
    // as the original's.
    for (const auto& entry : source)
        copy.emplace(entry.first.Clone(), entry.second);
    return copy;
}

template <typename Value>
Value Lookup(const std::map<wxString, Value>& table, const wxString& key, const wchar_t* missingFormat)
{
    const auto found = table.find(key);
    if (found != table.end())
        return found->second;
    // Value() makes the answer an empty string, 0 or null, depending on the table looked in.
    ReportError(false, wxString::Format(missingFormat, key));
    return Value();
}

}  // namespace

wxEVENT::wxEVENT(int eventId) : wxEvent(eventId, wxEVT_MESSAGE)
{
    // A command event with unlimited propagation is what lets an unhandled message climb to the
    // parent window and then to the application object.
    m_isCommandEvent = true;
    m_propagationLevel = wxEVENT_PROPAGATE_MAX;
}

wxEVENT::wxEVENT(const wxEVENT& other)
    : wxEvent(other), strings(CopyStrings(other.strings)), longs(CopyValues(other.longs)),
      pointers(CopyValues(other.pointers))
{
}

wxEvent* wxEVENT::Clone() const
{
    // Clone is what AddPendingEvent queues, so every queued message goes through the deep-copying
    // constructor above.
    return new wxEVENT(*this);
}

void wxEVENT::SetCaller(wxEvtHandler* handler, int eventId, const wxString& completionCommand)
{
    SetLongParam(wxS("_caller"), ReplyTargets::IdOf(handler));
    SetLongParam(wxS("_eventid"), eventId);
    SetStringParam(wxS("_callbackdone"), completionCommand);
    // Each request gets a new serial from ReplyCancel, so that it can later be cancelled by that
    // number.
    SetLongParam(RequestSerialKey, ReplyCancel::NextSerial());
}

wxEvtHandler* wxEVENT::GetCaller() const
{
    return ReplyTargets::Find(GetLongParam(wxS("_caller")));
}

void wxEVENT::SetStringParam(const wxString& key, const wxString& value)
{
    // An existing key is overwritten. The three tables are separate maps, so the same key can also
    // be present in the other two.
    strings[key] = value;
}

void wxEVENT::SetLongParam(const wxString& key, int32_t value)
{
    longs[key] = value;
}

void wxEVENT::SetPointerParam(const wxString& key, void* value)
{
    pointers[key] = value;
}

wxString wxEVENT::GetStringParam(const wxString& key) const
{
    return Lookup(strings, key, L"Missing string parameter key=%s");
}

int32_t wxEVENT::GetLongParam(const wxString& key) const
{
    return Lookup(longs, key, L"Missing long parameter key=%s");
}

void* wxEVENT::GetPointerParam(const wxString& key) const
{
    return Lookup(pointers, key, L"Missing pointer parameter key=%s");
}

int32_t wxEVENT::TakeLongParam(const wxString& key)
{
    // A missing key is reported and gives 0, and the erase below then removes nothing.
    const int32_t value = GetLongParam(key);
    longs.erase(key);
    return value;
}

void* wxEVENT::TakePointerParam(const wxString& key)
{
    void* value = GetPointerParam(key);
    pointers.erase(key);
    return value;
}

bool wxEVENT::HasParam(const wxString& key) const
{
    return strings.count(key) != 0 || longs.count(key) != 0 || pointers.count(key) != 0;
}

void wxEVENT::SetXmlData(XmlData* data)
{
    SetPointerParam(wxS("_xmldata"), data);
}

void wxEVENT::PostToHandler(wxEvtHandler* handler, wxEVENT& message, const wxString& command)
{
    message.SetStringParam(wxS("cmd"), command);
    // With a null handler the message still gets its "cmd", but nothing is queued.
    if (handler)
        handler->AddPendingEvent(message);
}

bool wxEVENT::CanReply(const wxString& callbackKey) const
{
    return longs.count(wxS("_caller")) != 0 && longs.count(wxS("_eventid")) != 0 && strings.count(callbackKey) != 0;
}

bool wxEVENT::PostReply(const wxString& callbackKey, wxEVENT& reply) const
{
    if (!CanReply(callbackKey))
        return false;
    reply.SetId(longs.at(wxS("_eventid")));
    reply.SetStringParam(wxS("cmd"), strings.at(callbackKey));
    const int32_t caller = longs.at(wxS("_caller"));
    const auto serial = longs.find(RequestSerialKey);
    // A request without a serial cannot be cancelled, so its reply is always handed to
    // ReplyTargets.
    if (serial == longs.end()) {
        ReplyTargets::Post(caller, reply);
        return true;
    }
    // The serial is copied onto the reply, so its receiver can test AnswersCancelledRequest.
    reply.SetLongParam(RequestSerialKey, serial->second);
    // The lambda, which captures caller and reply by reference, runs only when ReplyCancel has not
    // cancelled this serial. Its result becomes PostReply's result.
    return ReplyCancel::PostUnlessCancelled(serial->second, [&] { ReplyTargets::Post(caller, reply); });
}

bool wxEVENT::AnswersCancelledRequest() const
{
    const auto serial = longs.find(RequestSerialKey);
    // A message without a serial never counts as cancelled.
    return serial != longs.end() && ReplyCancel::IsCancelled(serial->second);
}

void wxEVENT::Wipe()
{
    // Values are overwritten before the maps free them; the keys are not wiped.
    for (auto& entry : strings)
        WipeWideString(entry.second);
    strings.clear();
    longs.clear();
    pointers.clear();
}

void wxEVENT::ReleaseOwnedPointers()
{
    // Taking the key out of the table means a second call finds nothing and frees nothing twice.
    if (pointers.count(wxS("_xmldata")) != 0)
        delete static_cast<XmlData*>(TakePointerParam(wxS("_xmldata")));
    if (pointers.count(wxS("xmldata")) != 0) {
        // The unique_ptr deletes the string after it has been wiped; a null address is taken out
        // of the table and nothing else is done.
        std::unique_ptr<std::string> document(static_cast<std::string*>(TakePointerParam(wxS("xmldata"))));
        if (document)
            SecureWipe(*document);
    }
}
