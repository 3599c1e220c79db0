#include "core/Process.h"

#include <windows.h>

#include <exception>

#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/Singleton.h"

namespace System::Process {

// Reads the option from the system configuration's "Config" section; 0, a missing key and a
// malformed value all keep the thread's priority.
void SetThreadPriority(const char* optionName) {
    try {
        auto* settings = Singleton<Setting::SettingService>::instance();
        if (!settings) return;
        int value = settings->config().getOrCreateValue(optionName).toIntOr(0);
        if (value != 0 && !::SetThreadPriority(GetCurrentThread(), value))
            throw makeLastErrorException("::SetThreadPriority", "System::Process::SetThreadPriority");
    } catch (const std::exception&) {
    }
}

}  // namespace System::Process
