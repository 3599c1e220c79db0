#pragma once

namespace Component {

// The log window. First form: not shown.
class LogComponent {
public:
    LogComponent() = default;
    LogComponent(const LogComponent&) = delete;
    LogComponent& operator=(const LogComponent&) = delete;
    void show() {}
};

}  // namespace Component
