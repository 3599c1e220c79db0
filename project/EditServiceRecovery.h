#pragma once
// The recovery of a program that ends by a crash or a hang: the callback the edit service
// registers with the system's error reporting. The program's own handling of unhandled faults
// (the system's callback may never come) runs the same recovery.
#include <windows.h>

#include <string>

namespace Edit {

// Writes the exception backup and the recovery file of the open project; only the first call
// in a process does. Runs on any thread and touches no timer of the user-interface thread.
DWORD WINAPI recoveryCallback(PVOID);

// Takes the running mark of this run (EditService::kRunningFile), unless another run holds it.
void holdRunningMark();
// Names in the mark the backup this run restored: while the mark names it, a run that ends
// without closing leaves it recoverable. An empty path: the project was saved or replaced.
void setRecoverableBackup(const std::wstring& path);
// Gives the mark back and deletes it: the run closes.
void releaseRunningMark();

}  // namespace Edit
