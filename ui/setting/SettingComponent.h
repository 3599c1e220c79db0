#pragma once

namespace Component {

// The object settings window. First form: not shown.
class SettingComponent {
public:
    SettingComponent() = default;
    SettingComponent(const SettingComponent&) = delete;
    SettingComponent& operator=(const SettingComponent&) = delete;
    void show() {}
};

}  // namespace Component
