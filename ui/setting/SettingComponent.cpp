/*
 * Turns the focused object into a scrolling stack of effect panels and keeps it in step with the
 * editor. A new focus rebuilds the panels through setObject, a moved cursor goes through
 * updateSection and updateFrame, and a change to the object ends in objectChanged, which picks
 * between rebuilding, a full paint and repainting a few rows. The reset, rebuild and reload hooks
 * leave marks (a sectionCount of 0, an empty panel list, changedParts_) that objectChanged acts on
 * afterwards. Layout has to come before scrolling, because setScrollPosition derives its limit
 * from totalHeight.
 */
#include "ui/setting/SettingComponent.h"

#include <algorithm>

#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "ui/setting/SliderSettingDialog.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "ui/setting/items/EffectItemControlFactory.h"
#include "ui/setting/panel/EffectPanelHooks.h"
#include "ui/setting/panel/EffectSetting.h"
#include "ui/setting/panel/EffectSettingHeader.h"
#include "ui/setting/panel/SettingHeader.h"
#include "window/SliderInputControl.h"
#include "window/WindowMenu.h"
#include "window/DefaultPlacement.h"

namespace Component {

namespace {

// May be null; the callers here test it before they reach for the scene.
Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }

// The window whose update-section hooks are installed: a window rebuilt in place installs its own
// before the old one goes, and the old one must then leave them be.
const SettingComponent* settingHooksOwner = nullptr;

// The service is used without a null check, so it must exist before the window is constructed: the
// initialiser list already calls this.
int32_t styleLayoutRequired(const char* key) {
    return System::Singleton<Setting::SettingService>::instance()->layout().getValue(key).toInt();
}

// Hands the drag settings ("SliderMoveMode", "SliderMoveRatio", "SliderDirectMove") to the sliders.
void applySliderSettings(const SettingComponent::Settings& settings) {
    // moveSettings is a static member, so one assignment reaches the sliders of other windows as
    // well.
    Control::SliderInputControl::moveSettings = {settings.sliderMoveMode, settings.sliderMoveRatio,
                                                 settings.sliderDirectMove != 0};
}

}  // namespace

// No object is loaded here; the first one arrives through setVisible or an event. The settings are
// read before the drag settings are handed on, and the header and scroll bar must exist before
// procMove, which places both.
SettingComponent::SettingComponent()
    : WindowClientRenderTarget(L"オブジェクト設定", "setting", Window::defaultLayout(System::Table::ToolWindow::ObjectSetting), 1),
      itemHeight_(Setting::settingItemHeight), headerHeight_(styleLayoutRequired("SettingHeaderHeight")),
      scrollBarSize_(Setting::scrollBarSize), panelContainer_(this, priority() + 1, panelArea_, panelArea_),
      headerContainer_(this, priority() + 1, headerArea_, headerArea_) {
    // Config receives the address of each field, so loading fills `settings` in place and a later
    // save writes what the fields hold then. The last arguments repeat the defaults of the
    // Settings struct.
    config_.add("SectionViewMode", &settings.sectionViewMode, 2)
        .add("SlideMouseHidden", &settings.slideMouseHidden, 0)
        .add("SliderButtonHidden", &settings.sliderButtonHidden, 0)
        .add("SliderCursorHidden", &settings.sliderCursorHidden, 0)
        .add("SliderMoveMode", &settings.sliderMoveMode, 1)
        .add("SliderMoveRatio", &settings.sliderMoveRatio, 100)
        .add("DisplayPositionByFrame", &settings.displayPositionByFrame, 0)
        .add("SliderDirectMove", &settings.sliderDirectMove, 0)
        .add("VisibleSubGroupLabel", &settings.visibleSubGroupLabel, 1);
    config_.loadUser();
    applySliderSettings(settings);
    installItemControlFactory();
    installEffectPanelHooks();
    header_ = std::make_unique<SettingHeader>(headerContainer_, headerHeight_);
    scrollBar_ = std::make_unique<Control::ScrollBarControl>(headerContainer_, 0, 0, 0, 0);
    scrollBar_->scrollFunction = [this](Control::ScrollBarControl&, int position) { scrollTo(position); };
    scrollBar_->arrowStep = 2 * (itemHeight_ + 2);  // one wheel notch
    acceptsWheel = true;  // the wheel over the panels scrolls them, unless a row under it takes it
    acceptsRightButton = true;  // a right drag grabs the panels and scrolls them
    registerHooks();
    procMove();
}

SettingComponent::~SettingComponent() {
    if (settingHooksOwner == this) {
        settingHooksOwner = nullptr;
        auto& hooks = Edit::UpdateSection::windowHooks();
        hooks.panelResetSection = nullptr;
        hooks.panelRebuild = nullptr;
        hooks.panelReloadValues = nullptr;
        hooks.selectSection = nullptr;
        if (auto* edit = System::Singleton<Edit::EditService>::instance()) edit->publishSettingView({});
    }
    // The panels are built on panelContainer_ but declared before it, so left to member
    // destruction they would outlive their container. Clearing them here keeps the right order.
    panels.clear();
    scrollBar_.reset();
    header_.reset();
}

void SettingComponent::show() { setVisible(true); }

void SettingComponent::registerHooks() {
    if (Event::EventService* events = eventService()) {
        events->cursorFrameChanged.add(eventOwner(), [this](int frame) { setFrame(frame); });
        events->focusObjectChanged.add(eventOwner(), [this](std::shared_ptr<Edit::Object> o) { setObject(o); });
        events->objectChanged.add(eventOwner(), [this](std::shared_ptr<Edit::Object> o) { objectChanged(o); });
        // A scene brings its own focus and cursor, so both are read again. The object comes first
        // because setFrame works on whichever object is current.
        events->sceneChanged.add(eventOwner(), [this](int) {
            setObject(focusedObject());
            setFrame(currentFrame());
        });
    }
    settingHooksOwner = this;
    auto& hooks = Edit::UpdateSection::windowHooks();
    // updateSection leaves sectionCount at 1 or more, which frees 0 to mean "section state is
    // stale"; objectChanged recomputes it on seeing that.
    hooks.panelResetSection = [this] { sectionCount = 0; };
    hooks.selectSection = [this](int32_t frame) {
        if (!object) return;
        const int32_t before = sectionIndex;
        {
            Media::RenderTarget::Scope scope(drawing());
            updateSection(frame);
            updateFrame();
            header().setFrame(currentFrame());
        }
        // Listeners run after the drawing scope has closed, and not at all if the index stayed the
        // same.
        if (sectionIndex != before)
            if (Event::EventService* events = eventService()) events->sectionChanged.notify(sectionIndex);
    };
    // Drops the panels without building new ones; the next objectChanged finds the list empty and
    // creates them. changedParts_ is emptied too, since it holds plain pointers into the panels.
    hooks.panelRebuild = [this] {
        selectedEffect = nullptr;
        changedParts_.clear();
        panels.clear();
    };
    hooks.panelReloadValues = [this] {
        changedParts_.clear();
        // Set even if no part turns out to have changed, which tells objectChanged that a full
        // paint can be skipped.
        valuesReloaded_ = true;
        for (const auto& panel : panels) {
            if (panel->header().refresh()) changedParts_.push_back(&panel->header());
            for (const auto& control : panel->controls()) {
                control->reloadValue();
                if (control->takeValueChange()) changedParts_.push_back(control.get());
            }
        }
    };
}

int32_t SettingComponent::currentFrame() const {
    Edit::EditService* edit = editService();
    return edit && edit->currentScene ? edit->currentScene->cursorFrame : 0;
}

std::shared_ptr<Edit::Object> SettingComponent::focusedObject() const {
    Edit::EditService* edit = editService();
    return edit && edit->currentScene ? edit->currentScene->focus : nullptr;
}

int32_t SettingComponent::dragAutoScrollRatio() const {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->projectDefaults().dragAutoScrollRatio : 50;
}

// An item of 3 values gets two sliders in mode 2 but not in mode 1; an item of 2 values gets them
// in both, and mode 0 gives false for any count.
bool SettingComponent::twoSliders(int32_t count) const {
    return (settings.sectionViewMode == 2 && count >= 2) || (settings.sectionViewMode == 1 && count == 2);
}

SettingHeader& SettingComponent::header() const { return static_cast<SettingHeader&>(*header_); }

// Matches a panel by its main effect alone, so the second entry handed to an input panel is not
// found through that panel. Null gives null.
EffectSetting* SettingComponent::findPanel(const Effect::EffectBase* effect) const {
    if (!effect) return nullptr;
    for (const auto& panel : panels)
        if (panel->mainEffect().get() == effect) return panel.get();
    return nullptr;
}

// Returns early for the object already shown. A null request still goes through while panels are
// left over, so that they are removed and the empty window is painted.
void SettingComponent::setObject(const std::shared_ptr<Edit::Object>& next) {
    if (next == object && (next || panels.empty())) return;
    object.reset();
    totalHeight = 0;
    selectedEffect = nullptr;
    panels.clear();
    scrollPosition = 0;
    if (next) {
        object = next;
        // The section state comes before the panels, and their layout before the scroll reset,
        // which needs the new totalHeight.
        updateSection(currentFrame());
        createEffectSettings();
        layoutEffectSettings();
        setScrollPosition(0);
    }
    if (!object)
        if (auto* edit = System::Singleton<Edit::EditService>::instance()) edit->publishSettingView({});
    updateLayout(true);
    procMove();
    Media::RenderTarget::Scope scope(drawing());
    static_cast<SettingHeader&>(*header_).refresh();
    paint();
}

void SettingComponent::setFrame(int32_t frame) {
    if (!object) return;
    Media::RenderTarget::Scope scope(drawing());
    updateSection(frame);
    updateFrame();
    static_cast<SettingHeader&>(*header_).setFrame(frame);
}

// Derives the section under a frame, and the section point nearest to it, from the object's
// section offsets, then publishes the result. With n offsets there are n + 1 sections. Does not
// paint.
void SettingComponent::updateSection(int32_t frame) {
    if (!object) return;
    const Edit::Object& o = *object;
    const int32_t first = o.start, last = o.end;
    const auto& b = o.sections;
    const int32_t n = int32_t(b.size());
    sectionCount = n + 1;
    const int32_t k = o.findSectionIndex(frame);
    sectionIndex = pointIndex = k;
    // The offsets count from the object's start. With start 100, end 200 and one offset of 40,
    // section 0 begins at 100 with length 40 and section 1 at 140 with length 60.
    int32_t s = k == 0 ? first : (k - 1 < n ? first + b[size_t(k - 1)] : last + 1);
    int32_t length;
    if (n == 0) length = last - first;
    else if (k == 0) length = b[0];
    else if (k >= n) length = last - b[size_t(n - 1)] - first;
    else length = b[size_t(k)] - b[size_t(k - 1)];
    // Past the middle of a section the nearer point is its end. In the example above, frame 130 in
    // section 0 exceeds 100 + 20, so pointIndex becomes 1; sectionIndex follows except in mode 2,
    // which stays on the section itself.
    if (frame > s + length / 2) {
        pointIndex = k + 1;
        if (settings.sectionViewMode != 2) sectionIndex = k + 1;
    }
    if (Edit::EditService* edit = editService()) edit->publishSettingView({object, sectionIndex});
}

void SettingComponent::updateFrame() {
    if (!object) return;
    Media::RenderTarget::Scope scope(drawing());
    for (const auto& panel : panels)
        for (const auto& control : panel->controls()) control->updateFrame();
}

// Builds one panel per chain entry other than outputs, without laying them out, so
// layoutEffectSettings must follow. The changed parts are forgotten first because they point into
// the old panels.
void SettingComponent::createEffectSettings() {
    selectedEffect = nullptr;
    changedParts_.clear();
    panels.clear();
    if (!object) return;
    const auto& chain = object->effects;
    for (size_t i = 0; i < chain.size(); ++i) {
        const auto& effect = chain[i];
        if (effect->kind == Effect::kKindOutput) continue;
        std::shared_ptr<Effect::EffectBase> second;
        // An input also receives the entry after it, but the loop does not skip that entry: an
        // output there appears just in the input's panel, while any other kind gets a panel of its
        // own as well.
        if (effect->kind == Effect::kKindInput && i + 1 < chain.size()) second = chain[i + 1];
        panels.push_back(std::make_unique<EffectSetting>(panelContainer_, effect, second, panels.empty()));
    }
}

void SettingComponent::layoutEffectSettings() {
    int32_t y = 0;
    for (const auto& panel : panels) {
        int32_t inner = panel->headerHeight();
        // A folded effect takes up its header height alone.
        if (!panel->mainEffect()->displayHide) {
            for (const auto& control : panel->controls()) {
                const int32_t h = control->rowHeight();
                control->setLayoutSpec(0, inner, 0, h);
                // Controls sharing a row have the same top, and the row's height is added by the
                // one that reaches the right edge. Two 20-pixel controls ending at 0.5 and 1.0
                // thus add 20, not 40.
                if (control->spanEnd >= 1.0f) inner += h;
            }
        }
        panel->setLayoutSpec(0, y, 0, inner);
        y += inner;
    }
    totalHeight = y;
    panelContainer_.updateChildLayout();
}

// Clamps the position and brings the scroll bar and the panel container in line with it. Some
// blank space is left below the last panel: with height 800, item height 20, header 30 and panels
// of 1000, u is 22, extra is 88 and the largest position is 1000 + 30 + 88 - 800 = 318.
void SettingComponent::setScrollPosition(int32_t position) {
    const int32_t h = rect().h, u = itemHeight_ + 2;
    const int32_t extra = std::clamp(h / 8, u, 4 * u);
    const int32_t maximum = std::max(totalHeight + headerHeight_ + extra - h, 0);
    scrollPosition = std::clamp(position, 0, maximum);
    scrollBar_->minimum = 0;
    scrollBar_->maximum = totalHeight + extra;
    scrollBar_->setViewRange(scrollBar_->viewStart, scrollBar_->viewEnd);
    // The visible part excludes the header, so at the largest position the view ends exactly at
    // the bar's maximum: 318 + 800 - 30 = 1088 = 1000 + 88.
    scrollBar_->setViewRange(scrollPosition, scrollPosition + h - headerHeight_);
    panelContainer_.scrollY = scrollPosition;
    panelContainer_.updateChildLayout();
}

// The header does not move with the panels and is left unpainted.
void SettingComponent::scrollTo(int32_t position) {
    setScrollPosition(position);
    Media::RenderTarget::Scope scope(drawing());
    fillEmptyArea();
    scrollBar_->procPaint();
    for (const auto& panel : panels) panel->procPaint();
}

void SettingComponent::rebuild() {
    // The sliders built next take the drag settings as they stand now.
    applySliderSettings(settings);
    // Without an object these steps still work: the panels are cleared and totalHeight becomes 0.
    updateSection(currentFrame());
    createEffectSettings();
    layoutEffectSettings();
    procMove();
    paint();
}

// Ends an update that the hooks may have prepared. A null argument stands for a change that may
// concern any object, so it is handled like a change to the shown one.
void SettingComponent::objectChanged(const std::shared_ptr<Edit::Object>& changed) {
    // Both marks are taken before the early returns, so that they cannot carry over into a later
    // notification.
    const bool reloaded = std::exchange(valuesReloaded_, false);
    const auto parts = std::exchange(changedParts_, {});
    if (!object || (changed && changed != object)) return;
    // A layer of -1 is treated as an object no longer in the scene, and the window is emptied.
    if (object->layer == -1) {
        setObject(nullptr);
        return;
    }
    // Only values changed: the rows that show a new value and the gauge are repainted.
    const bool valuesOnly = reloaded && !panels.empty() && sectionCount != 0;
    if (panels.empty()) {
        updateSection(currentFrame());
        createEffectSettings();
        layoutEffectSettings();
        procMove();
    }
    Media::RenderTarget::Scope scope(drawing());
    if (sectionCount == 0) {
        updateSection(currentFrame());
        updateFrame();
    }
    static_cast<SettingHeader&>(*header_).refresh();
    if (!valuesOnly) {
        paint();
        return;
    }
    for (Window::WindowControlRenderTarget* part : parts) part->repaint();
}

// Recomputes both areas from the window rectangle before the containers lay out their children.
// The header area spans the whole window because it also holds the scroll bar; the panel area
// leaves out the header and the bar.
void SettingComponent::procMove() {
    const Window::Rect& r = rect();
    const int32_t bar = scrollBarSize_;
    headerArea_ = {r.x, r.y, std::max(r.w, 0), std::max(r.h, 0)};
    panelArea_ = {r.x, r.y + headerHeight_, std::max(r.w - bar, 0), std::max(r.h - headerHeight_, 0)};
    header_->setLayoutSpec(0, 0, -bar, headerHeight_);
    scrollBar_->setLayoutSpec(-bar, 0, bar, 0);
    headerContainer_.updateChildLayout();
    // Clamps the old position again, as a taller window lowers the largest one.
    setScrollPosition(scrollPosition);
}

// Fills what the panels leave free at the bottom, beside the scroll bar. In the scrolling example,
// top is 30 + 1000 - 318 = 712, which leaves a strip of 88 pixels.
void SettingComponent::fillEmptyArea() {
    const Window::Rect& r = rect();
    const int32_t top = headerHeight_ + totalHeight - scrollPosition;
    if (top - r.h >= 0) return;
    drawing().fillRect(brushes().brush("Background"), float(r.x), float(r.y + top), float(r.w - scrollBarSize_),
                       float(r.h - top));
}

void SettingComponent::paint() {
    if (isHidden() || rect().w <= 0 || rect().h <= 0) return;
    Media::RenderTarget::Scope scope(drawing());
    if (!scope) return;
    fillEmptyArea();
    header_->procPaint();
    scrollBar_->procPaint();
    for (const auto& panel : panels) panel->procPaint();
}

void SettingComponent::procPaint() { paint(); }

// With the fallback style values this comes to 96 + 12 + 88 = 196 pixels plus the scroll bar.
int32_t SettingComponent::leastWidth() const {
    // A row of two values: the label column, the margins and two number fields of a few digits,
    // beside the scroll bar.
    constexpr int32_t kLeastValueWidth = 44;
    return styleLayout("SettingItemHeaderWidth", 96) + 3 * styleLayout("SettingItemMarginWidth", 4) +
           2 * kLeastValueWidth + scrollBarSize_;
}

// Also picks up the current focus, which setObject ignores if it is already shown.
void SettingComponent::setVisible(bool visible) {
    WindowClient::setVisible(visible);
    procMove();
    setObject(focusedObject());
}

// The result is read back from the singleton because the new window, not this one, is the instance
// by then.
Window::WindowClient* SettingComponent::recreateClient() {
    config_.save();  // the new one starts from the settings this one holds
    System::Singleton<SettingComponent>::recreateInstance();
    return System::Singleton<SettingComponent>::instance();
}

// Remembers the position at the press; the drag is measured from there.
void SettingComponent::procRButtonDown(int32_t x, int32_t y) {
    grabPosition_ = scrollPosition;
    System::Singleton<Window::WindowMouseService>::instance()->beginCapture(
        x, y, Window::WindowMouseService::Cursor::SizeAll);
}

// dy is the whole distance since the press, not a step. A grab at 300 dragged 40 pixels up gives
// 300 + 40 = 340.
void SettingComponent::procMouseDrag(int32_t, int32_t dy) { scrollTo(grabPosition_ - dy); }

// The point is relative to this window, so it is shifted to the bar's own origin before being
// passed on.
void SettingComponent::procMouseWheel(int32_t x, int32_t y, int32_t delta) {
    const Window::Rect& bar = scrollBar_->hitRect();
    const Window::Rect& own = hitRect();
    scrollBar_->procMouseWheel(x + own.x - bar.x, y + own.y - bar.y, delta);
}

void SettingComponent::procContextMenu(int32_t x, int32_t y) {
    if (!object) return;
    WindowClient::procContextMenu(x, y);
}

void SettingComponent::buildContextMenu(Window::PopupMenu& menu) {
    if (object) {
        Window::MenuBase add(menu, L"フィルタ効果を追加");
        EffectSetting::insertAddFilterMenu(add, object, nullptr);
        Window::MenuItem paste = menu.insertItem(L"貼り付け", [] { EffectSetting::pasteEffect(nullptr); });
        if (clipboard.empty()) EnableMenuItem(paste.menu, paste.id, MF_BYCOMMAND | MF_GRAYED);
        menu.insertSeparator();
        menu.insertItem(L"全ての項目を折りたたみ/展開", [] { EffectSetting::toggleFoldAll(); });
        menu.insertSeparator();
    }
    addOptionMenu(menu);
    WindowClient::buildContextMenu(menu);
}

// The commands run after this function has returned, so their handlers capture mode and field by
// value.
void SettingComponent::addOptionMenu(Window::MenuBase& menu) {
    Window::MenuBase options(menu, L"オプション");
    Window::MenuBase sections(options, L"区間表示");
    auto check = [](const Window::MenuItem& item, bool on) {
        CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    };
    auto sectionItem = [&](const wchar_t* label, int32_t mode) {
        Window::MenuItem item = sections.insertItem(label, [this, mode] {
            settings.sectionViewMode = mode;
            rebuild();
            // Null makes other listeners refresh for whatever object they show; this window's own
            // objectChanged accepts it too.
            if (Event::EventService* events = eventService()) events->objectChanged.notify(nullptr);
        });
        Window::MenuBase::setRadioCheckType(item);
        check(item, settings.sectionViewMode == mode);
    };
    sectionItem(L"区間表示しない", 0);
    sectionItem(L"区間表示する", 2);
    sectionItem(L"2点間のみ表示", 1);
    options.insertSeparator();
    options.insertItem(L"スライダーの移動量の設定", [this] {
        // The dialog writes straight into the settings through references, and rebuild then passes
        // the new values to the sliders.
        if (Dialog::SliderSettingDialog(settings.sliderMoveMode, settings.sliderMoveRatio).exec()) rebuild();
    });
    options.insertSeparator();
    // Flips a 0/1 field. For the "show" labels whose field means hidden, checkedWhenSet is false,
    // so the check mark appears while the field is 0.
    auto toggle = [&](const wchar_t* label, int32_t Settings::*field, bool checkedWhenSet) {
        Window::MenuItem item = options.insertItem(label, [this, field] {
            settings.*field = settings.*field ? 0 : 1;
            rebuild();
        });
        check(item, (settings.*field != 0) == checkedWhenSet);
    };
    toggle(L"スライダーをクリックした位置に移動", &Settings::sliderDirectMove, true);
    toggle(L"スライダーの増減ボタンを表示", &Settings::sliderButtonHidden, false);
    toggle(L"スライダーの値の位置を表示", &Settings::sliderCursorHidden, false);
    toggle(L"スライド時にマウスを移動しない", &Settings::slideMouseHidden, true);
    toggle(L"再生位置をフレーム番号で表示", &Settings::displayPositionByFrame, true);
    toggle(L"サブグループ項目を表示", &Settings::visibleSubGroupLabel, true);
}

}  // namespace Component
