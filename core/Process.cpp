#include "core/Process.h"

#include <windows.h>

#include <exception>

#include "core/Exception.h"

namespace System::Process {

// The option is read from the system configuration once it exists; 0 keeps the priority.
void SetThreadPriority(const char* optionName) {
    (void)optionName;
    int value = 0;
    try {
        if (value != 0 && !::SetThreadPriority(GetCurrentThread(), value))
            throw makeLastErrorException("::SetThreadPriority", "System::Process::SetThreadPriority");
    } catch (const std::exception&) {
    }
}

}  // namespace System::Process
