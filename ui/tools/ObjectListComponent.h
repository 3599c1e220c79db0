#pragma once
// The object list window ("オブジェクトリスト"): for the displayed scene, the object of each
// layer under the cursor frame, one row a layer, filtered by kind and media. A row names its
// object, shows an icon for its kind and carries show/enable and lock toggles; a click focuses
// and selects the object as a click on the timeline would.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Config.h"
#include "ui/tools/ToolWindow.h"
#include "window/ButtonControl.h"
#include "window/ListItemControl.h"

namespace Edit {
class Object;
}

namespace Component {

class ObjectListComponent;

// One row: the object, its icon and its two toggles.
class ObjectButtonControl : public Control::ButtonControl, public Control::ListItemBase {
public:
    ObjectButtonControl(ObjectListComponent& owner, Control::ListItemControl& list,
                        std::shared_ptr<Edit::Object> object);
    ~ObjectButtonControl() override;

    // Gives the row another object; the icon is chosen again only when the object changed.
    void setObject(std::shared_ptr<Edit::Object> object);
    // Reads both toggles from the object's first effect.
    void updateToggles();

    void procPaint() override;
    void procMove() override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procKeyRelease() override;
    void procCaptureEnd() override;
    void procMouseHover() override;

    const std::shared_ptr<Edit::Object>& object() const { return object_; }
    size_t iconIndex() const { return icon_; }
    std::wstring text() const;
    bool highlighted() const;
    Control::CheckButtonControl& showToggle() { return *show_; }
    Control::CheckBitmapButtonControl& lockToggle() { return *lock_; }

    // The style bitmap entry of an object's icon.
    static size_t chooseIcon(const Edit::Object& object);

    // Whether the row would draw anything else than it drew last (its object, look or place).
    bool changedSincePaint() const;

private:
    // Everything the row's picture depends on.
    struct Look {
        const Edit::Object* object = nullptr;
        size_t icon = 0;
        std::wstring text;
        bool highlighted = false, hovered = false, shown = false, locked = false, lockShown = false;
        Window::Rect place;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    void selectWithWatch(const std::shared_ptr<Edit::Object>& object);

    ObjectListComponent& owner_;
    std::shared_ptr<Edit::Object> object_;
    size_t icon_ = 15;
    std::unique_ptr<Control::CheckBitmapButtonControl> lock_;
    std::unique_ptr<Control::CheckButtonControl> show_;
    std::optional<Look> painted_;
};

class ObjectListComponent : public ToolWindow {
public:
    // The "Window.object.list" switches (non-zero: shown).
    struct Filter {
        int32_t video = 1, audio = 1, control = 1, filter = 1, media = 1;
    };

    ObjectListComponent();
    ~ObjectListComponent() override;

    void show() { setVisible(true); }
    // The window's own menu: the option switches, then the placement items.
    void buildContextMenu(Window::PopupMenu& menu) override;
    void procContextMenu(int32_t x, int32_t y) override;
    Window::WindowClient* recreateClient() override;

    // The objects the rows show now, in layer order.
    std::vector<std::shared_ptr<Edit::Object>> gather() const;
    void rebuildRows();
    void openContextMenu();

    Filter filter;
    Control::ListItemControl& list() { return *list_; }
    // The rows in list order.
    std::vector<ObjectButtonControl*> rows() const;

protected:
    void layoutContent() override;
    void visibilityChanged() override { rebuildRows(); }

private:
    System::Config config_{"Window.object.list"};
    std::unique_ptr<Control::ListItemControl> list_;
};

}  // namespace Component
