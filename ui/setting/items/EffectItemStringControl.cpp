/*
 * Keeps an edit box and a text item in step, in a one-line row and a multi-line row. Typing calls
 * commitText(), which copies the edit's text to the item inside commitOnShown(). The other way
 * goes through showText(), called from reloadValue() in the one-line row and from procPaint() or
 * an undo or redo key in the multi-line row. Both directions return early when the texts are
 * equal, so refreshing an unchanged row starts no edit and leaves the caret alone.
 */
#include "ui/setting/items/EffectItemStringControl.h"

#include <algorithm>

#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/EditFrame.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"
#include "window/Shortcut.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

constexpr int32_t kUndoCode = 0x405A, kRedoCode = 0x605A;
constexpr int32_t kTextRows = 4;

// At least 1, so a setting of 0 still leaves the bar a width.
int32_t scrollBarWidth() { return std::max<int32_t>(1, Setting::scrollBarSize); }

void showText(Control::EditControl& edit, const std::wstring& text) {
    if (edit.text == text) return;
    edit.text = text;
    const int32_t size = int32_t(text.size());
    // The caret is clamped to the new length: at 10 in a text cut to 4 characters it moves to 4.
    // The selection then collapses onto it, so no index points past the end.
    edit.caret = std::min(edit.caret, size);
    edit.anchor = std::min(edit.anchor, size);
    edit.selectStart = edit.selectEnd = edit.caret;
    edit.updateText();
    edit.updateScroll();
}

}  // namespace

// ---- one-line string

EffectItemStringControl::EffectItemStringControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                                 Effect::EffectItem& item)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2) {
    addLabel();
    edit_ = std::make_unique<Control::EditControl>(inner_, headerWidth_ + margin_, 0);
    edit_->filter.emplace(L"[^\r\n]");
    edit_->centerY = true;
    edit_->addEdit(EffectSetting::getFocusGroupList());
    edit_->textChangeFunction = [this](Control::EditControl&) { commitText(); };
    addPart(*edit_);
    reloadValue();
}

EffectItemStringControl::~EffectItemStringControl() { edit_.reset(); }

void EffectItemStringControl::reloadValue() { showText(*edit_, item_.text); }

void EffectItemStringControl::commitText() {
    if (item_.text == edit_->text) return;
    EditFrame frame;
    (void)commitOnShown([this](Edit::UpdateSection&) { item_.text = edit_->text; });
}

// ---- multi-line text

EffectItemTextControl::EffectItemTextControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                             Effect::EffectItem& item)
    : EffectItemControl(panel, std::move(effect), item, (settingWindow().itemHeight() + 2) * kTextRows) {
    const int32_t bar = scrollBarWidth();
    edit_ = std::make_unique<Control::EditControl>(inner_, 0, -bar);
    // The pattern leaves out the variation selectors U+FE00 to U+FE0F, which only alter the
    // character before them. Line breaks are not excluded, unlike in the one-line row.
    edit_->filter.emplace(L"[^\uFE00-\uFE0F]");
    edit_->addEdit(EffectSetting::getFocusGroupList());
    edit_->textChangeFunction = [this](Control::EditControl&) { commitText(); };
    edit_->keyHook = [this](UINT key) { return textKey(key); };
    // This row has no name label, so hovering shows the name as a tooltip, one cursor height below
    // the pointer.
    edit_->hoverFunction = [this](Control::EditControl&) {
        POINT p;
        GetCursorPos(&p);
        p.y += GetSystemMetrics(SM_CYCURSOR);
        Window::ToolTips::show(p, labelText(), 0);
    };
    addPart(*edit_);
    scrollBar_ = std::make_unique<Control::EditScrollBarControl>(inner_, *edit_, -bar, bar);
    edit_->scrollBar = scrollBar_.get();
    addPart(*scrollBar_);
    showText(*edit_, item_.text);
}

// The edit's raw pointer to the bar is cleared before the bar is destroyed, and the bar goes
// before the edit it was built on.
EffectItemTextControl::~EffectItemTextControl() {
    edit_->scrollBar = nullptr;
    scrollBar_.reset();
    edit_.reset();
}

void EffectItemTextControl::procPaint() {
    // A change that keeps the length arrives through the text window or a rebuilt panel.
    if (edit_->text.size() != item_.text.size()) {
        showText(*edit_, item_.text);
        scrollBar_->updateLayout();
    }
    EffectItemBaseControl::procPaint();
}

void EffectItemTextControl::commitText() {
    if (item_.text == edit_->text) return;
    EditFrame frame;
    // The item gets its text before notifyItemChange(), so the effect sees the new value. The
    // scroll bar is laid out again only if the commit succeeded.
    if (commitOnShown([this](Edit::UpdateSection& section) {
            section.textWindow = 1;
            item_.text = edit_->text;
            effect_->notifyItemChange(section, object(), effect_, item_);
        }))
        scrollBar_->updateLayout();
}

bool EffectItemTextControl::textKey(UINT key) {
    auto* shortcut = System::Singleton<Window::Shortcut>::instance();
    // Without a Shortcut instance the command is 0, which matches neither code, so the key is
    // passed on.
    const int32_t command = shortcut ? shortcut->getKeyCommand(key) : 0;
    Undo::UndoService& undo = *System::Singleton<Undo::UndoService>::instance();
    if (command == kUndoCode) undo.undoText(&item_);
    else if (command == kRedoCode) undo.redoText(&item_);
    else return false;
    // Undo and redo work on the item, so its text has to be copied to the edit afterwards. The key
    // counts as handled even if the text did not change.
    showText(*edit_, item_.text);
    return true;
}

}  // namespace Component
