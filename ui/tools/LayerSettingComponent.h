#pragma once

namespace Component {

// The layer settings window. First form: not shown.
class LayerSettingComponent {
public:
    LayerSettingComponent() = default;
    LayerSettingComponent(const LayerSettingComponent&) = delete;
    LayerSettingComponent& operator=(const LayerSettingComponent&) = delete;
    void show() {}
};

}  // namespace Component
