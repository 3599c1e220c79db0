#pragma once

namespace Component {

// The scene preview window. First form: not shown.
class ScenePreviewComponent {
public:
    ScenePreviewComponent() = default;
    ScenePreviewComponent(const ScenePreviewComponent&) = delete;
    ScenePreviewComponent& operator=(const ScenePreviewComponent&) = delete;
    void show() {}
};

}  // namespace Component
