#pragma once
// One effect panel of the object setting window: the header row of one chain entry (an input
// shares its panel with the output that follows it), the parameter rows of its items with
// group folding, selection, reordering of filters by dragging, the panel's keys and menu and
// the file drop onto the panel's file row.
#include <memory>
#include <vector>

#include "window/EditControl.h"
#include "window/TextControl.h"
#include "window/WindowControlRenderTarget.h"

namespace Effect {
class EffectBase;
class EffectItem;
}  // namespace Effect

namespace Edit {
class Object;
}
namespace Window {
class MenuBase;
class PopupMenu;
}  // namespace Window

namespace Component {

class EffectItemBaseControl;
class EffectSettingHeader;
class SettingComponent;

class EffectSetting : public Window::WindowControlRenderTarget {
public:
    EffectSetting(Window::ControlContainer& container, std::shared_ptr<Effect::EffectBase> main,
                  std::shared_ptr<Effect::EffectBase> second, bool firstPanel);
    ~EffectSetting() override;

    void createItemControls();
    EffectItemBaseControl* findItemControl(const Effect::EffectItem* item) const;
    static const std::shared_ptr<Control::EditFocusGroup::List>& getFocusGroupList();
    static void toggleFoldAll();
    void toggleFold();

    // The container the parameter rows are placed in.
    Window::WindowControl& itemLayout() { return *this; }
    // The panel's colour under a row (the hover colour for a hovered clickable row).
    void paintRowBackground(const Window::WindowControlRenderTarget& row, bool hovered);

    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    bool procDragKey(UINT key) override;
    void procCaptureEnd() override;
    void procContextMenu(int32_t x, int32_t y) override;
    bool procFileDragOver(int32_t x, int32_t y, Window::DropRecord& record) override;
    bool procFileDrop(int32_t x, int32_t y, Window::DropRecord& record) override;
    void procPaint() override;
    void procMove() override;

    // Fills the panel's context menu (the window adds its options and placement after).
    void buildMenu(Window::PopupMenu& menu);

    // The clipboard and chain operations; they change the shown object only.
    void cutEffect();
    void cutAfterEffect();
    void copyEffect();
    void copyAfterEffect();
    // Pastes the clipboard's filters that suit the object, above `anchor` when given.
    static void pasteEffect(const Effect::EffectBase* anchor);
    void setDefaultSetting();
    void saveDefaultSetting();
    void deleteDefaultSetting();
    // The add-filter popup: the filters of the object's menu group; a choice lands above `anchor`.
    static void insertAddFilterMenu(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object,
                                    const Effect::EffectBase* anchor);
    // The menu group of an object for its filter menus.
    static int32_t objectMenuGroup(const Edit::Object& object);
    bool isFirst() const;
    bool isSelected() const;
    // A filter with a filter directly before or after it can be dragged.
    bool isMovable() const;
    // The main effect's height of the header area.
    int32_t headerHeight() const { return itemHeight_ + 4; }

    const std::shared_ptr<Effect::EffectBase>& mainEffect() const { return main_; }
    const std::shared_ptr<Effect::EffectBase>& secondEffect() const { return second_; }
    const std::vector<std::shared_ptr<EffectItemBaseControl>>& controls() const { return controls_; }
    EffectSettingHeader& header() { return *header_; }

private:
    static SettingComponent& settingWindow();
    void addGroupLabel(const std::shared_ptr<Effect::EffectBase>& effect);
    void addItems(const std::shared_ptr<Effect::EffectBase>& effect);
    void select();
    // One step of a drag reorder: false when the panel cannot move that way.
    bool moveUp(int32_t dy);
    bool moveDown(int32_t dy);
    void moveInChain(bool up);
    EffectItemBaseControl* fileControl() const;
    // This panel's main effect and those of the panels below it.
    std::vector<std::shared_ptr<Effect::EffectBase>> effectsFromHere() const;
    // A copy of an effect for the clipboard: a fresh instance with its values and flags.
    static std::shared_ptr<Effect::EffectBase> copyOf(const Effect::EffectBase& effect);

    std::shared_ptr<Effect::EffectBase> main_, second_;
    int32_t itemHeight_;
    Control::LayoutControl headerArea_;
    std::unique_ptr<EffectSettingHeader> header_;
    std::vector<std::shared_ptr<EffectItemBaseControl>> controls_;
    bool foldedGroup_ = false;
    bool dragging_ = false;
    int32_t pressY_ = 0, dragY_ = 0;
};

}  // namespace Component
