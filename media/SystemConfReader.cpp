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

std::optional<std::string> readSystemConfValue(const char* section, const char* key) {
    System::IniFile* config = systemConfig();
    if (!config) return std::nullopt;
    const auto& values = config->getSection(section).values();
    auto found = values.find(std::string_view(key));
    if (found == values.end()) return std::nullopt;
    return found->second.text;
}

std::string systemConfPlace(const char* section, const char* key) {
    System::IniFile* config = systemConfig();
    if (!config) return std::string("system.conf [") + section + "] " + key;
    return System::toAnsi(config->getSection(section).makePlaceText(key));
}

}  // namespace Media
