#include "ui/setting/panel/EffectSettingHeader.h"

#include <algorithm>

#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "project/EditCommand.h"
#include "project/Object.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"

namespace Component {

namespace {

const Media::IconShape& foldIcon(EffectSettingHeader::Fold state) {
    static const Media::IconShape folded{{{0.35f, 0.25f}, {0.35f, 0.75f}, {0.7f, 0.5f}}, {}, {}};
    static const Media::IconShape expanded{{{0.25f, 0.35f}, {0.75f, 0.35f}, {0.5f, 0.7f}}, {}, {}};
    static const Media::IconShape none{{}, {{{0.4f, 0.4f}, {0.6f, 0.6f}}}, {}};
    return state == EffectSettingHeader::Fold::Folded ? folded
           : state == EffectSettingHeader::Fold::Expanded ? expanded
                                                          : none;
}

SettingComponent& settingWindow() { return *System::Singleton<SettingComponent>::instance(); }

// A check drawn as a filled square while on.
class HeaderCheck : public Control::CheckButtonControl {
public:
    using CheckButtonControl::CheckButtonControl;
    void drawContent(float w, float h) override {
        const float s = std::min(w, h) * 0.5f;
        drawing().drawRect(brush("Border"), (w - s) / 2, (h - s) / 2, s, s, 1.0f);
        if (checked) drawing().fillRect(brush("Text"), (w - s) / 2 + 2, (h - s) / 2 + 2, s - 4, s - 4);
    }
};

}  // namespace

EffectSettingHeader::EffectSettingHeader(EffectSetting& panel, Window::WindowControl& area, int32_t itemHeight)
    : WindowControlRenderTarget(area, 0, 2, 0, 0), panel_(panel), u_(itemHeight), row_(*this, 0, 0, 0, itemHeight) {
    foldButton_ = std::make_unique<Control::IconButtonControl>(row_, 0, 0, u_, 0);
    foldButton_->icon = &foldIcon(fold_);
    std::wstring name = Effect::translatedEffectName(panel.mainEffect()->getDisplayName());
    if (const auto& second = panel.secondEffect())
        name += L" [" + Effect::translatedEffectName(second->getDisplayName()) + L"]";
    name_ = std::make_unique<Control::TextControl>(row_, u_ + 2, 0, 0, 0, name, 2);
    // The row holder takes no mouse: a press on the name or a gap reaches the header.
    System::Singleton<Window::WindowMouseService>::instance()->removeWindowMouse(&row_);
}

EffectSettingHeader::~EffectSettingHeader() {
    lock_.reset();
    enable_.reset();
    name_.reset();
    foldButton_.reset();
}

void EffectSettingHeader::setFold(Fold state) {
    fold_ = state;
    foldButton_->icon = &foldIcon(state);
    foldButton_->enabled = state != Fold::None;
}

Control::CheckButtonControl& EffectSettingHeader::placeCheck(std::unique_ptr<Control::CheckButtonControl>& check) {
    ++placed_;
    check = std::make_unique<HeaderCheck>(row_, -placed_ * u_, 4, u_ - 6, -2);
    check->framed = false;
    check->backgroundFunction = [this] { return background(); };
    name_->setLayoutSpec(u_ + 2, 0, -placed_ * u_, 0);
    return *check;
}

void EffectSettingHeader::configure(bool firstPanel) {
    const auto& effect = panel_.mainEffect();
    if (!effect->items.empty() || panel_.secondEffect()) foldButton_->clickFunction = [this](auto&) { panel_.toggleFold(); };
    Control::CheckButtonControl& enable = placeCheck(enable_);
    enable.toolTip = firstPanel && effect->kind != Effect::kKindFilter ? L"オブジェクトの表示・非表示"
                                                                       : L"フィルタ効果の有効・無効";
    enable.setCheckFunction([effect](Control::CheckButtonControl& check) {
        Edit::EditCommand::setEnableEffect(settingWindow().object, effect, check.checked);
    });
    if (effect->media != Effect::kMediaAudio && std::wstring_view(effect->name) != L"フィルタオブジェクト") {
        Control::CheckButtonControl& lock = placeCheck(lock_);
        lock.toolTip = L"プレビュー編集の操作をロック";
        lock.setCheckFunction([effect](Control::CheckButtonControl& check) {
            Edit::EditCommand::setLockEffect(settingWindow().object, effect, check.checked);
        });
    }
    refresh();
}

void EffectSettingHeader::refresh() {
    const auto& effect = panel_.mainEffect();
    if (enable_) enable_->checked = !effect->disable;
    if (lock_) lock_->checked = effect->displayLock != 0;
}

ID2D1Brush* EffectSettingHeader::background() const {
    if (panel_.isSelected()) return brush("GroupingSelect");
    return brush(hovered ? "GroupingHover" : "Grouping");
}

void EffectSettingHeader::procLButtonDown(int32_t x, int32_t y) {
    // The free area of the header starts a panel drag.
    const Window::Rect& mine = visibleRect();
    const Window::Rect& panel = panel_.visibleRect();
    System::Singleton<Window::WindowMouseService>::instance()->setCaptureReceiver(&panel_);
    panel_.procLButtonDown(x + mine.x - panel.x, y + mine.y - panel.y);
}

void EffectSettingHeader::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    const Window::Rect& r = fullRect();
    if (panel_.isSelected()) drawing().fillRect(brush("GroupingSelect"), 2, 2, float(r.w - 4), float(r.h - 4));
    else drawing().fillRect(background(), 0, 0, float(r.w), float(r.h));
    foldButton_->background = background();
    foldButton_->procPaint();
    name_->procPaint();
    if (enable_) enable_->procPaint();
    if (lock_) lock_->procPaint();
}

void EffectSettingHeader::procMove() {
    row_.updateRect();
    for (Window::WindowControl* child : {static_cast<Window::WindowControl*>(foldButton_.get()),
                                         static_cast<Window::WindowControl*>(name_.get()),
                                         static_cast<Window::WindowControl*>(enable_.get()),
                                         static_cast<Window::WindowControl*>(lock_.get())}) {
        if (!child) continue;
        child->updateRect();
        child->procMove();
    }
}

}  // namespace Component
