#pragma once

namespace Component {

// The colour setting window. First form: not shown.
class EffectColorSettingComponent {
public:
    EffectColorSettingComponent() = default;
    EffectColorSettingComponent(const EffectColorSettingComponent&) = delete;
    EffectColorSettingComponent& operator=(const EffectColorSettingComponent&) = delete;
    void show() {}
};

}  // namespace Component
