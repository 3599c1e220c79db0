#pragma once

namespace Component {

// The text setting window. First form: not shown.
class EffectTextSettingComponent {
public:
    EffectTextSettingComponent() = default;
    EffectTextSettingComponent(const EffectTextSettingComponent&) = delete;
    EffectTextSettingComponent& operator=(const EffectTextSettingComponent&) = delete;
    void show() {}
};

}  // namespace Component
