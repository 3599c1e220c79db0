#include "plugin/OutputPlugin.h"

#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/Text.h"

namespace Plugin {

OutputPlugin::OutputPlugin(std::wstring name_, std::wstring fileFilter_, uint32_t kindFlags_)
    : name(std::move(name_)), fileFilter(std::move(fileFilter_)), kindFlags(kindFlags_),
      settingsSection("Output." + System::toUtf8(name)) {}

OutputPlugin::~OutputPlugin() = default;

void OutputPlugin::loadConfig(int registrationIndex) {
    orderGroup_.add("order", &order, registrationIndex);
    orderGroup_.loadUser();
    loadWriterConfig();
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
