#pragma once
// The rows of items that hold a choice or a file: a combo file (a figure or an image file) and
// a mask (a figure, an image file or a scene). The name opens a file dialog (the mask: a menu
// of files and scenes), the value button the choices. A chosen choice is one undo step copied to
// the selected twins; a file or a scene changes the shown object only.
#include <memory>

#include "effect/EffectItemFile.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "window/ButtonControl.h"

namespace Window {
class PopupMenu;
}

namespace Component {

class EffectItemComboFileControl : public EffectItemControl<Effect::EffectItemComboFile> {
public:
    EffectItemComboFileControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                               Effect::EffectItem& item);
    ~EffectItemComboFileControl() override;

    void reloadValue() override;
    // A path chooses the file; an empty one changes nothing.
    void updateFile(const std::wstring& path) override;
    // A value that is not a choice takes the smallest; the file is dropped.
    void selectValue(int32_t value);
    void showChoices();

    Control::TextButtonWheelControl& valueButton() { return *value_; }

private:
    std::unique_ptr<Control::TextButtonControl> label_;
    std::unique_ptr<Control::TextButtonWheelControl> value_;
};

class EffectItemMaskControl : public EffectItemControl<Effect::EffectItemMaskSelect> {
public:
    EffectItemMaskControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    ~EffectItemMaskControl() override;

    void reloadValue() override;
    void updateFile(const std::wstring& path) override;
    void selectValue(int32_t value);
    void setScene(int32_t id);
    void showChoices();
    // Files, then the scenes (greyed when there is none to offer).
    void buildSourceMenu(Window::PopupMenu& menu);

    Control::TextButtonWheelControl& valueButton() { return *value_; }

private:
    // The dependent row (the scene's length) exists exactly while a scene is chosen; a change
    // marks the section to rebuild the panels, this row included, to show or drop it.
    void applyDependentItem(Edit::UpdateSection* section);

    std::unique_ptr<Control::TextButtonControl> label_;
    std::unique_ptr<Control::TextButtonWheelControl> value_;
};

}  // namespace Component
