#pragma once

#include "messaging/Threads.h"

class CancelTable;

// The watchdog pool ("threadtimeout"). A "timeoutrequest" names an attempt
// ("cancelid"), its exchange ("handle", an Http*) and a time in seconds
// ("timeout"); if the attempt has not finished by then, its exchange is
// aborted, which makes the blocked sender fail at once.
class ThreadTimeout : public Threads {
public:
    explicit ThreadTimeout(CancelTable& cancelTable);
    ~ThreadTimeout() override;

    bool ProcessMsg(wxEVENT& message) override;

private:
    CancelTable& m_cancelTable;
};
