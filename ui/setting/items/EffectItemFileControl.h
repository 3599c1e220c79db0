#pragma once
// The rows of items that name a file, a folder or a medium: the name as a button that opens a
// file dialog (or, for a medium, a menu of image files, video files and scenes), and the
// file's name in a box whose clear button empties it. A chosen, dropped or cleared file is one
// undo step on the shown object only.
#include <memory>

#include "effect/EffectItemFile.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "window/ButtonControl.h"
#include "window/ButtonInputControl.h"

namespace Window {
class PopupMenu;
}

namespace Component {

// The label button and the name box the three rows share.
class EffectItemPathControl : public EffectItemBaseControl {
public:
    EffectItemPathControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect);
    ~EffectItemPathControl() override;

    Control::TextIconButtonControl& label() { return *label_; }
    Control::TextClearButtonControl& nameBox() { return *name_; }

protected:
    // Builds the two parts; `cleared` runs from the clear button, `hasValue` shows it.
    void addPathParts(std::function<void()> cleared, std::function<bool()> hasValue);
    // The part after the last backslash, else `empty`.
    void showPath(const std::wstring& path, const std::wstring& empty);
    // One undo step on the shown object: the effect recorded, `store` run, the effect notified.
    void commitPath(const std::function<void()>& store);
    static std::wstring notSelected();

    std::unique_ptr<Control::TextIconButtonControl> label_;
    std::unique_ptr<Control::TextClearButtonControl> name_;
};

template <class T>
class EffectItemPathControlOf : public EffectItemPathControl {
public:
    EffectItemPathControlOf(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item)
        : EffectItemPathControl(panel, std::move(effect)), item_(item.to<T>()) {}
    Effect::EffectItem* getItem() const override { return &item_; }

protected:
    T& item_;
};

class EffectItemFileControl : public EffectItemPathControlOf<Effect::EffectItemFile> {
public:
    EffectItemFileControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    void reloadValue() override;
    void updateFile(const std::wstring& path) override;
    // The effect's button is the settings icon at the label's right end, the caption its
    // tooltip; the label itself still opens the file dialog.
    void setItemButton(const std::wstring& caption, std::function<void()> action) override;
};

class EffectItemFolderControl : public EffectItemPathControlOf<Effect::EffectItemFolder> {
public:
    EffectItemFolderControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    void reloadValue() override;
    void setFolder(const std::wstring& path);
};

class EffectItemMediaFileControl : public EffectItemPathControlOf<Effect::EffectItemMediaFile> {
public:
    EffectItemMediaFileControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                               Effect::EffectItem& item);
    void reloadValue() override;
    // A file drops the scene.
    void updateFile(const std::wstring& path) override;
    // The scene when the project has it, else none; the path is cleared.
    void setScene(int32_t id);
    // Image files, video files, then the scenes (greyed when there is none to offer).
    void buildSourceMenu(Window::PopupMenu& menu);
};

}  // namespace Component
