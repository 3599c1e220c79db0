#pragma once

namespace Component {

// The edit preview window. First form: not shown.
class PreviewEditComponent {
public:
    PreviewEditComponent() = default;
    PreviewEditComponent(const PreviewEditComponent&) = delete;
    PreviewEditComponent& operator=(const PreviewEditComponent&) = delete;
    void show() {}
};

}  // namespace Component
