#include "plugin/OutputPlugin.h"

#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/Text.h"

namespace Plugin {

OutputPlugin::OutputPlugin(std::wstring name_, std::wstring fileFilter_, uint32_t kindFlags_)
    : name(std::move(name_)), fileFilter(std::move(fileFilter_)), kindFlags(kindFlags_),
      settingsSection("Output." + System::toUtf8(name)) {}

// LEAD: the "order" group becomes a System::Config group once the typed settings land.
OutputPlugin::~OutputPlugin() {
    Setting::SettingService::instanceStoreUserInt(settingsSection.c_str(), "order", order);
}

void OutputPlugin::loadConfig(int registrationIndex) {
    order = Setting::SettingService::instanceUserInt(settingsSection.c_str(), "order", registrationIndex);
    loadWriterConfig(settingsSection);
}

void OutputPlugin::showSetting() { throw System::makeException("Plugin::OutputPlugin::showSetting", "not implement."); }

std::wstring OutputPlugin::makeFilter(std::initializer_list<const wchar_t*> texts) {
    std::wstring filter;
    for (const wchar_t* text : texts) {
        filter += text;
        filter += L'\0';
    }
    return filter + L'\0';
}

std::wstring OutputPlugin::getSettingText() { return name; }

}  // namespace Plugin
