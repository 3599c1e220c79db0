#pragma once
// The recovery of a program that ends by a crash or a hang: the callback the edit service
// registers with the system's error reporting. The program's own handling of unhandled faults
// (the system's callback may never come) runs the same recovery.
#include <windows.h>

namespace Edit {

// Writes the exception backup and the recovery file of the open project; only the first call
// in a process does. Runs on any thread and touches no timer of the user-interface thread.
DWORD WINAPI recoveryCallback(PVOID);

// Takes the running mark of this run (EditService::kRunningFile), unless another run holds it.
void holdRunningMark();
// Gives the mark back and deletes it: the run closes.
void releaseRunningMark();

}  // namespace Edit
