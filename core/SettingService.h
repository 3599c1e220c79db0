#pragma once
// The settings service: system, style and effect configuration and the user settings file.
// This first form only reads and writes the user settings file's integer values and measures
// the processor and memory; the configuration files come with the typed settings.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace Setting {

class SettingService {
public:
    SettingService();
    ~SettingService();

    const std::wstring& cpuName() const { return cpuName_; }
    int memoryMB() const { return memoryMB_; }
    const std::wstring& userFilePath() const { return userFile_; }

    int userInt(const char* section, const char* key, int fallback) const;
    void storeUserInt(const char* section, const char* key, int value);
    // Value of a key in a section of the style configuration, empty when missing.
    std::string styleValue(const char* section, const char* key) const;

    // Helpers usable before the service exists (defaults then apply).
    static int instanceUserInt(const char* section, const char* key, int fallback);
    static void instanceStoreUserInt(const char* section, const char* key, int value);
    static uint32_t instanceStyleColor(const char* section, const char* key, uint32_t fallback);

private:
    std::wstring userFile_;
    std::wstring cpuName_;
    int memoryMB_ = 0;
    std::map<std::pair<std::string, std::string>, int> stored_;
};

}  // namespace Setting
