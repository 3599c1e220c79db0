#pragma once
// The text setting window. First form: not shown; it finds the text item it edits.
#include <memory>

#include "ui/setting/SettingTarget.h"

namespace Component {

class EffectTextSettingComponent {
public:
    EffectTextSettingComponent() = default;
    EffectTextSettingComponent(const EffectTextSettingComponent&) = delete;
    EffectTextSettingComponent& operator=(const EffectTextSettingComponent&) = delete;
    void show() {}

    // The text item of a text object (its first effect is the built-in text effect), else empty.
    static TextTarget getTextItem(const std::shared_ptr<Edit::Object>& object);
};

}  // namespace Component
