#pragma once

// Keeps the process from leaving a core dump, which would hold every password,
// site name and key in memory at the time: marks the process not dumpable
// (which also keeps other processes of the user from reading its memory) and
// sets the core file size limit, soft and hard, to zero. Programs that hold
// vault data call it first thing in main. False when either step failed.
bool DisableCoreDumps();
