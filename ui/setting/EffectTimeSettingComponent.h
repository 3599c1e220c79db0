#pragma once

namespace Component {

// The time-control setting window. First form: not shown.
class EffectTimeSettingComponent {
public:
    EffectTimeSettingComponent() = default;
    EffectTimeSettingComponent(const EffectTimeSettingComponent&) = delete;
    EffectTimeSettingComponent& operator=(const EffectTimeSettingComponent&) = delete;
    void show() {}
};

}  // namespace Component
