#pragma once

struct BrowserInfo;
class OsInfo;
class Properties;

// Sending the collected diagnostics to the service as an "info" request.
// These live beside the request pipeline rather than in app/, because they
// need the HTTP client, which itself reports through app/.

// Joins and clears the collected messages and posts them to the service
// (properties give "URLPrefix2" and the program's name and version). False
// when nothing was collected, after five sends in this process, or when the
// request failed. The response is not read. The operating-system and
// browser fields come from the records given; without them they read
// "unknown".
bool SendCollectedMessages(
    const Properties& properties, const OsInfo* osInfo = nullptr, const BrowserInfo* browserInfo = nullptr);

// Gives the process its five sends again, so that every test of the sender
// starts as a fresh process would.
void ResetDiagnosticsSendCount();

// SendCollectedMessages with this system's records, then ends the process at
// once with exit code 0, without any further clean-up.
[[noreturn]] void SendMessagesAndExit(const Properties& properties);
