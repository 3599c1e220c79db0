#include "core/SettingService.h"

#include <windows.h>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "core/Text.h"

namespace Setting {
namespace {

std::wstring readProcessorName() {
    wchar_t name[256] = L"";
    DWORD size = sizeof name;
    RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"ProcessorNameString",
                 RRF_RT_REG_SZ, nullptr, name, &size);
    return name;
}

int readMemoryMB() {
    ULONGLONG kilobytes = 0;
    if (GetPhysicallyInstalledSystemMemory(&kilobytes)) return int(kilobytes / 1024);
    MEMORYSTATUSEX status{sizeof status};
    GlobalMemoryStatusEx(&status);
    return int(status.ullTotalPhys / (1024 * 1024));
}

}  // namespace

SettingService::SettingService()
    : userFile_(System::FileName::expanded(L"%AppData%\\kelvra2.ini")),
      cpuName_(readProcessorName()),
      memoryMB_(readMemoryMB()) {}

SettingService::~SettingService() {
    for (const auto& [where, value] : stored_)
        WritePrivateProfileStringW(System::fromUtf8(where.first).c_str(), System::fromUtf8(where.second).c_str(),
                                   std::to_wstring(value).c_str(), userFile_.c_str());
}

int SettingService::userInt(const char* section, const char* key, int fallback) const {
    return int(GetPrivateProfileIntW(System::fromUtf8(section).c_str(), System::fromUtf8(key).c_str(), fallback,
                                     userFile_.c_str()));
}

void SettingService::storeUserInt(const char* section, const char* key, int value) {
    stored_[{section, key}] = value;
}

std::string SettingService::styleValue(const char*, const char*) const { return {}; }

int SettingService::instanceUserInt(const char* section, const char* key, int fallback) {
    auto* s = System::Singleton<SettingService>::instance();
    return s ? s->userInt(section, key, fallback) : fallback;
}

void SettingService::instanceStoreUserInt(const char* section, const char* key, int value) {
    if (auto* s = System::Singleton<SettingService>::instance()) s->storeUserInt(section, key, value);
}

uint32_t SettingService::instanceStyleColor(const char*, const char*, uint32_t fallback) { return fallback; }

}  // namespace Setting
