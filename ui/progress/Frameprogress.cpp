/*
 * Moves the gauge on a repeating timer and receives messages on EventId. The destructor unbinds
 * the messages and stops the timer.
 */
#include "ui/progress/Frameprogress.h"

#include "app/Diagnostics.h"
#include "messaging/wxEVENT.h"

#include <wx/gauge.h>

Frameprogress::Frameprogress(wxWindow* owner) : FBframeprogress(owner), timer(this)
{
    Bind(wxEVT_TIMER, &Frameprogress::OnTimer, this, timer.GetId());
    // A timer that fails to start is reported, but the window is still built and its gauge stays
    // still.
    ReportError(timer.Start(TickMilliseconds, wxTIMER_CONTINUOUS), wxS("Could not start timer"));
    Bind(wxEVT_MESSAGE, &Frameprogress::Events, this, EventId);
}

Frameprogress::~Frameprogress()
{
    Unbind(wxEVT_MESSAGE, &Frameprogress::Events, this, EventId);
    timer.Stop();
}

void Frameprogress::Events(wxEVENT& message)
{
    const wxString command = message.GetStringParam(wxS("cmd"));
    // "xxx" is ignored. Any other command is reported.
    if (command == wxS("xxx"))
        return;
    ReportError(false, wxString::Format(wxS("Frameprogress::Events() - invalid event received.  cmd=%s"), command));
}

int Frameprogress::GaugeValue() const
{
    return gauge->GetValue();
}

void Frameprogress::OnTimer(wxTimerEvent&)
{
    Advance();
}

void Frameprogress::Advance()
{
    // Example: with Step 2 and range 100, a value of 98 becomes 100 % 100 = 0, so the gauge wraps
    // and never shows full.
    gauge->SetValue((gauge->GetValue() + Step) % gauge->GetRange());
}
