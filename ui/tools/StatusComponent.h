#pragma once

namespace Component {

// The footer status window. First form: not shown.
class StatusComponent {
public:
    StatusComponent() = default;
    StatusComponent(const StatusComponent&) = delete;
    StatusComponent& operator=(const StatusComponent&) = delete;
    void show() {}
};

}  // namespace Component
