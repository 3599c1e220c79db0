#pragma once

namespace Component {

// The system information window. First form: not shown.
class SystemInfoComponent {
public:
    SystemInfoComponent() = default;
    SystemInfoComponent(const SystemInfoComponent&) = delete;
    SystemInfoComponent& operator=(const SystemInfoComponent&) = delete;
    void show() {}
};

}  // namespace Component
