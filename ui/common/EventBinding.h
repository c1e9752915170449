#pragma once

#include <wx/event.h>

// Binds or unbinds one handler, so that a window's one list of handlers
// serves both its constructor and its destructor.
template <typename Tag, typename Class, typename Event, typename Receiver>
void ConnectOne(bool connect, wxEvtHandler* source, const Tag& type, void (Class::*method)(Event&), Receiver* receiver,
    int id = wxID_ANY)
{
    if (connect)
        source->Bind(type, method, receiver, id);
    else
        source->Unbind(type, method, receiver, id);
}
