#pragma once
// The text setting window ("テキスト編集"): a large editor on the text of the focused text object,
// with aids for the text object's inline tags: a user word list ("default.word"), preset colours
// and fonts chosen into the tag at the caret, keys that wrap the selection in relative position
// and size tags, ".txt" drops, and its own undo of single-item steps. Every change of the text is
// one commit and one undo step, in the order the changes were made.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "ui/setting/SettingTarget.h"
#include "window/EditControl.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControl.h"

namespace Control {
class EditScrollBarControl;
class LayoutControl;
}  // namespace Control
namespace Window {
class PopupMenu;
}

namespace Component {

class WindowTitleControl;

class EffectTextSettingControl : public Control::EditControl {
public:
    struct Word {
        std::wstring label, text, closing;
    };
    // A tag around the caret: its span (from "<" to after ">") and the parameter under the caret.
    struct TagSpan {
        int32_t start = -1, end = -1;
        wchar_t type = 0;
        int32_t parameter = -1, parameterStart = 0, parameterEnd = 0;
    };

    explicit EffectTextSettingControl(Window::WindowControl& parent);
    ~EffectTextSettingControl() override;

    bool setTarget(const TextTarget& next);
    bool clearTarget();
    const TextTarget& target() const { return target_; }
    // Writes the editor text into the item as one update section and undo step; every change of
    // the text, typed or inserted, comes here at once.
    void commitText();
    TagSpan findTagAround(int32_t position) const;
    void showColorMenuForTag(const TagSpan& tag);
    void showFontMenuForTag(const TagSpan& tag);
    void showWordMenu();
    // The word file's entries: label|text|closing per line; ";" comments; "\n" in texts a line feed.
    static std::vector<Word> loadWordList(const std::wstring& path);
    // Inserts the text (and the closing text after the selection), then commits.
    void insertText(const std::wstring& text, const std::wstring& closing);
    void movePositionTag(int32_t dx, int32_t dy);
    void changeSizeTag(int32_t d);
    // A signed decimal parameter plus delta, written with its sign; false when it stays as it is.
    static bool adjustTagNumber(std::wstring& parameter, int64_t delta);
    // Reloads the item's text after an edit elsewhere; drops a target that went away.
    void refresh();

    // Typed text: the editor's own repaint and those of the commit show together.
    bool procChar(wchar_t c) override;
    void procImeText(const std::wstring& text) override;
    bool procFileDragOver(int32_t x, int32_t y, Window::DropRecord& drop) override;
    bool procFileDrop(int32_t x, int32_t y, Window::DropRecord& drop) override;
    void procFileDragLeave() override;

    std::vector<Word> words;

private:
    bool handleKey(UINT key);
    void afterInsertion();
    // Wraps the selection in tags of one letter ("p" or "s") and adds the deltas to their parameters.
    void wrapSelection(wchar_t type, const std::wstring& blank, const std::vector<int64_t>& deltas);
    void replaceSelection(const std::wstring& text);

    TextTarget target_;
};

class EffectTextSettingComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
public:
    EffectTextSettingComponent();
    ~EffectTextSettingComponent() override;
    EffectTextSettingComponent(const EffectTextSettingComponent&) = delete;
    EffectTextSettingComponent& operator=(const EffectTextSettingComponent&) = delete;
    void show() { setVisible(true); }

    // The text item of a text object (its first effect is the built-in text effect), else empty.
    static TextTarget getTextItem(const std::shared_ptr<Edit::Object>& object);

    void selectTargetFromObject(const std::shared_ptr<Edit::Object>& object);
    // Shows the window for the object and puts its editor into editing (the edit command's hook).
    void editText(const std::shared_ptr<Edit::Object>& object);

    void procPaint() override;
    void procMove() override;
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void buildContextMenu(Window::PopupMenu& menu) override;
    void setVisible(bool visible) override;
    WindowClient* recreateClient() override;

    EffectTextSettingControl& editor() { return *editor_; }
    int32_t showWindowFocusTextObject = 0;

private:
    std::shared_ptr<Edit::Object> focusedObject() const;
    void objectFocused(const std::shared_ptr<Edit::Object>& object);

    System::Config config_{"Window.setting.text"};  // after its fields: stores them at the end
    int32_t itemHeight_;
    Window::Rect area_;
    Window::ControlContainer container_;
    std::unique_ptr<Control::LayoutControl> layout_;
    std::unique_ptr<WindowTitleControl> title_;
    std::unique_ptr<EffectTextSettingControl> editor_;
    std::unique_ptr<Control::EditScrollBarControl> scrollBar_;
};

}  // namespace Component
