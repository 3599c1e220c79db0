/*
 * Binds a menu definition's label, order and hide to its own user settings section, with the
 * constructor's arguments as defaults.
 */
#include "effect/MenuDefine.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"

namespace Menu {

MenuDefineBase::MenuDefineBase(const char* prefix, const std::wstring& name, int32_t order, std::wstring label,
                               bool visible)
    : section_(std::string(prefix) + "." + System::toUtf8(name)), config_(section_.c_str()) {
    config_.add("label", &this->label, std::move(label))
        .add("order", &this->order, order)
        .add("hide", &hide, visible ? 0 : 1);
    // Comes after the adds, so all three fields are bound before stored values are read.
    config_.load(userDocument());
}

System::IniFile* MenuDefineBase::userDocument() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? &settings->userSetting() : nullptr;
}

}  // namespace Menu
