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

    // Floats on owner, the window whose work it covers.
    explicit Frameprogress(wxWindow* owner = nullptr);
    ~Frameprogress() override;

    void Events(wxEVENT& message);

    // One tick of the timer: the gauge moves Step further, from 0 again at 100.
    void Advance();
    int GaugeValue() const;

private:
    void OnTimer(wxTimerEvent& event);

    wxTimer timer;
};
