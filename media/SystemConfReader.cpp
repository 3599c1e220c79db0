/*
 * Looks keys up in the system configuration held by the setting service; when that service does
 * not exist, the functions give null, nothing or a plain place text instead.
 */
#include "media/SystemConfReader.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"

namespace Media {
namespace {

System::IniFile* systemConfig() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? &settings->systemConfig() : nullptr;
}

}  // namespace

// The result points into the section's values, so it must not be kept across a change of the
// configuration.
const System::IniFile::VALUE* findSystemConfValue(const char* section, const char* key) {
    System::IniFile* config = systemConfig();
    if (!config) return nullptr;
    const auto& values = config->getSection(section).values();
    auto found = values.find(std::string_view(key));
    return found == values.end() ? nullptr : &found->second;
}

std::optional<std::string> readSystemConfValue(const char* section, const char* key) {
    const System::IniFile::VALUE* value = findSystemConfValue(section, key);
    if (!value) return std::nullopt;
    return value->text;
}

std::string systemConfPlace(const char* section, const char* key) {
    System::IniFile* config = systemConfig();
    // Without a service only section and key are known.
    if (!config) return std::string("system.conf [") + section + "] " + key;
    return System::toAnsi(config->getSection(section).makePlaceText(key));
}

}  // namespace Media
