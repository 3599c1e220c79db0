#pragma once

namespace Component {

// The histogram window. First form: not shown.
class HistogramComponent {
public:
    HistogramComponent() = default;
    HistogramComponent(const HistogramComponent&) = delete;
    HistogramComponent& operator=(const HistogramComponent&) = delete;
    void show() {}
};

}  // namespace Component
