#pragma once

namespace Component {

// The timeline window. First form: not shown.
class EditComponent {
public:
    EditComponent() = default;
    EditComponent(const EditComponent&) = delete;
    EditComponent& operator=(const EditComponent&) = delete;
    void show() {}
};

}  // namespace Component
