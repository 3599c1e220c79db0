#pragma once

namespace Component {

// The scene list window. First form: not shown.
class SceneListComponent {
public:
    SceneListComponent() = default;
    SceneListComponent(const SceneListComponent&) = delete;
    SceneListComponent& operator=(const SceneListComponent&) = delete;
    void show() {}
};

}  // namespace Component
