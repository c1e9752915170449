#pragma once

#include "ui/progress/FBframeprogress.h"

#include <wx/timer.h>

class wxEVENT;

// The busy window shown while a request or a long file operation runs: its
// gauge moves on a timer and tells nothing of real progress.
class Frameprogress : public FBframeprogress {
public:
    static constexpr int EventId = 2;
    static constexpr int TickMilliseconds = 250;
    static constexpr int Step = 2;

    Frameprogress();
    ~Frameprogress() override;

    void Events(wxEVENT& message);

    int GaugeValue() const;

private:
    void OnTimer(wxTimerEvent& event);

    wxTimer timer;
};
