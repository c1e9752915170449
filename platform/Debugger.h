#pragma once

// Whether a debugger is attached to this process, and a way to stop in it.
bool IsDebuggerAttached();
void BreakIntoDebugger();
