#pragma once
// The scene list window ("シーンリスト"): every scene of the project, one row a scene in display
// order. A click makes a scene current, dragging a row reorders the scenes (the root scene stays
// first), the row menus, keys and the title's plus and minus buttons create, delete, copy,
// paste, duplicate and rename scenes, and files dropped on the list become new scenes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/tools/ToolWindow.h"
#include "window/ButtonControl.h"
#include "window/ListItemControl.h"

namespace Edit {
class Scene;
}

namespace Component {

class SceneListComponent;

class SceneButtonControl : public Control::ButtonControl, public Control::ListItemBase {
public:
    SceneButtonControl(SceneListComponent& owner, Control::ListItemControl& list, std::shared_ptr<Edit::Scene> scene);

    int32_t orderKey() override;
    void setOrderKey(int32_t key) override;
    bool canMove() override;

    void procPaint() override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procLButtonUp(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    bool procDragKey(UINT key) override;
    void procCaptureEnd() override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procMouseHover() override;

    const std::shared_ptr<Edit::Scene>& scene() const { return scene_; }

private:
    SceneListComponent& owner_;
    std::shared_ptr<Edit::Scene> scene_;
    int32_t pressTop_ = 0;  // the row's top when it was pressed
    bool menuOpen_ = false, dragged_ = false, keyPressed_ = false;
};

class SceneListComponent : public ToolWindow {
public:
    SceneListComponent();
    ~SceneListComponent() override;

    void show() { setVisible(true); }
    void buildContextMenu(Window::PopupMenu& menu) override;
    void procContextMenu(int32_t x, int32_t y) override;
    bool procFileDragOver(int32_t x, int32_t y, Window::DropRecord& record) override;
    bool procFileDrop(int32_t x, int32_t y, Window::DropRecord& record) override;
    void procFileDragLeave() override;
    Window::WindowClient* recreateClient() override;

    void rebuildRows();
    // The title buttons' commands.
    void createScene();
    void deleteCurrentScene();
    // The scene of the row under a window point, or -1 below the last row.
    int32_t sceneAt(int32_t y) const;
    // Whether a dragged file may become a scene.
    static bool acceptsFile(const std::wstring& path);

    Control::ListItemControl& list() { return *list_; }
    std::vector<SceneButtonControl*> rows() const;
    Control::IconButtonControl* plusButton() const { return plus_; }
    Control::IconButtonControl* minusButton() const { return minus_; }

protected:
    void layoutContent() override;
    void visibilityChanged() override { rebuildRows(); }

private:
    std::unique_ptr<Control::ListItemControl> list_;
    Control::IconButtonControl* plus_ = nullptr;
    Control::IconButtonControl* minus_ = nullptr;
};

}  // namespace Component
