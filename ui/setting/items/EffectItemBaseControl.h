#pragma once
// The base of every parameter row of an effect panel: the row geometry with its label column,
// the row click and hover actions, and the commit of an edit as one undoable change that is
// copied to the same item of the other selected objects.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/EffectItem.h"
#include "window/TextControl.h"
#include "window/WindowControlRenderTarget.h"

namespace Edit {
class Object;
class Scene;
class UpdateSection;
}  // namespace Edit
namespace Effect {
class EffectBase;
}
namespace Window {
class MenuBase;
}

namespace Component {

class EffectSetting;
class SettingComponent;

// A value of the style's "Layout" section, or the fallback when the style lacks it.
int32_t styleLayout(const char* key, int32_t fallback);

class EffectItemBaseControl : public Window::WindowControlRenderTarget {
public:
    // The label of a row; a press on it (given to the row, as texts take no mouse) runs its
    // function when one is set.
    class Label : public Control::TextControl {
    public:
        using TextControl::TextControl;
        std::function<void()> clickFunction;
    };

    // An item of another selected object that takes the same edits, with its object and effect.
    struct SameItem {
        std::shared_ptr<Edit::Object> object;
        std::shared_ptr<Effect::EffectBase> effect;
        Effect::EffectItem* item;
    };

    EffectItemBaseControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, int32_t height);
    ~EffectItemBaseControl() override;

    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseEnter() override;
    void procMouseLeave() override;
    void procMouseHover() override;
    void procPaint() override;
    void procMove() override;
    void updateRect() override;

    virtual Effect::EffectItem* getItem() const { return nullptr; }
    // A file was chosen or dropped for the row's item.
    virtual void updateFile(const std::wstring& path);
    // The setting window's current frame changed.
    virtual void updateFrame() {}
    // Shows the item's current value again.
    virtual void reloadValue() {}
    // Whether the item's value differs from when this was last asked (always at first): the
    // window repaints only such rows after a change of values.
    bool takeValueChange();

    // Hovering the row raises item event 100 on the effect.
    void invokeAction();
    // A button the effect gives the row (its panel hook): here a press on the label runs it;
    // rows with a label button show the caption as that button's tooltip.
    virtual void setItemButton(const std::wstring& caption, std::function<void()> action);
    const std::wstring& itemButtonCaption() const { return itemButtonCaption_; }
    // The matching items of the other selected objects, in selection order; none without a selection.
    std::vector<SameItem> findSameItems() const;

    const std::shared_ptr<Effect::EffectBase>& effect() const { return effect_; }
    int32_t rowHeight() const { return rowHeight_; }
    EffectSetting& panel() const { return panel_; }

    float spanStart = 0.0f, spanEnd = 1.0f;  // horizontal share of the row
    std::function<void()> clickAction, hoverAction;

protected:
    static SettingComponent& settingWindow();
    static std::shared_ptr<Edit::Object> object();
    // The item's name as shown.
    std::wstring labelText() const;
    // The label at the left of the row.
    Label& addLabel();
    // The row takes [start, end] of the panel's width (an empty span is the whole width); a row
    // that does not start the line drops its left margin, so rows sharing a line sit one margin apart.
    void applySpan(float start, float end);
    // A child drawn and laid out with the row, in the order added.
    void addPart(Window::WindowControl& part) { parts_.push_back(&part); }
    // Discrete commit inside an open section: begins the step, records the effect, sets the value
    // with `set`, notifies the effect and sets the value on every matching item of the other
    // selected objects. `set` answers false for an item of another class, which is then skipped.
    void commit(Edit::UpdateSection& section, const std::function<bool(Effect::EffectItem&)>& set);
    // A whole gesture of one undo step: `change` runs inside a section of its own; the step commits.
    // False when the section rebuilt the panels, which destroys this row: the caller must not
    // touch it any more.
    [[nodiscard]] bool runSection(const std::function<void(Edit::UpdateSection&)>& change);
    // One undo step on the shown object only: a section of its own, the effect recorded, then
    // `change`; nothing reaches the other selected objects. False as for runSection.
    [[nodiscard]] bool commitOnShown(const std::function<void(Edit::UpdateSection&)>& change);
    // The project's scenes an item may refer to: all but the root and the edited one, by id.
    static std::vector<std::shared_ptr<Edit::Scene>> otherScenes();
    // The submenu "シーン" of those scenes, the current one checked, greyed when it is empty.
    static void insertSceneMenu(Window::MenuBase& menu, int32_t current, const std::function<void(int32_t)>& choose);

    EffectSetting& panel_;
    std::shared_ptr<Effect::EffectBase> effect_;
    int32_t headerWidth_, margin_;
    Control::LayoutControl inner_;
    std::unique_ptr<Label> label_;
    std::wstring itemButtonCaption_;

private:
    // The section refreshes what shows the object, and the step records the effect.
    void beginStep(Edit::UpdateSection& section);

    int32_t rowHeight_;
    std::vector<Window::WindowControl*> parts_;
    std::string shownValue_;
    bool valueTaken_ = false;
};

// A row that edits items of one class.
template <class T>
class EffectItemControl : public EffectItemBaseControl {
public:
    EffectItemControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item,
                      int32_t height)
        : EffectItemBaseControl(panel, std::move(effect), height), item_(item.to<T>()) {}
    Effect::EffectItem* getItem() const override { return &item_; }
    T& item() const { return item_; }

protected:
    T& item_;
};

}  // namespace Component
