#pragma once

namespace System::Process {

// Sets the calling thread's priority from a named option of the system configuration; never fails.
void SetThreadPriority(const char* optionName);

}  // namespace System::Process
