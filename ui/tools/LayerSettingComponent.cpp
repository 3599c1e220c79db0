/*
 * Shows one layer's offset, volume, balance and lock, and writes changes back to that layer.
 * updateTargetLayer picks the layer from the current scene and refresh copies its values into the
 * controls; the event handlers, the menu command and becoming visible all go through it. A slider
 * drag runs beginEdit, changeValue and endEdit in that order, and recording_ links them so that
 * the drag becomes one undo step. The target is held by shared pointer and may leave its scene, so
 * its place is checked again at each update.
 */
#include "ui/tools/LayerSettingComponent.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Layer.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/SettingComponent.h"
#include "ui/timeline/EditLayerHeaderControl.h"
#include "window/WindowMenu.h"
#include "window/DefaultPlacement.h"

namespace Component {

namespace {

// Indices into bitmaps(): the title's icon and the two faces of the lock button.
constexpr size_t kIconLayers = 22, kIconLocked = 8, kIconUnlocked = 9;

Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }

int32_t layoutValue(const char* key) {
    return System::Singleton<Setting::SettingService>::instance()->layout().getValue(key).toInt();
}

struct RowSpec {
    const wchar_t* label;
    double defaultValue, minimum, maximum, step;
};
// Must stay in the order of the Row enum, which indexes this table, the labels and the sliders
// alike. The columns are default, minimum, maximum and step.
constexpr RowSpec kRows[] = {
    {L"X", 0, -10000, 10000, 1}, {L"Y", 0, -10000, 10000, 1}, {L"音量", 100, 0, 1000, 0.1}, {L"左右", 0, -100, 100, 0.1}};

}  // namespace

LayerSettingComponent::LayerSettingComponent()
    : ToolWindow(L"レイヤー設定", "layer.setting", Window::defaultLayout(System::Table::ToolWindow::LayerSetting), false,
                 Window::defaultDetachMode(System::Table::ToolWindow::LayerSetting)) {
    // The member is registered before loadUser so that the load can fill it.
    config_.add("ClickLayerChangeTarget", &clickLayerChangeTarget, 0);
    config_.loadUser();
    // Rows are one item height plus a gap of 2 apart: with a height of 24, the third row starts at
    // 52.
    const int32_t m = layoutValue("SettingItemMarginWidth"), h = Setting::settingItemHeight.get(),
                  w = layoutValue("SettingItemHeaderWidth"), pitch = h + 2;
    title_ = std::make_unique<WindowTitleControl>(body(), 0, h, L"レイヤー設定", bitmaps().bitmap(kIconLayers), true);
    title_->addCloseButton(*this);
    lock_ = std::make_unique<Control::CheckBitmapButtonControl>(*title_, -2 * h, 2, h - 4, h - 4);
    lock_->bitmapOn = bitmaps().bitmap(kIconLocked);
    lock_->bitmapOff = bitmaps().bitmap(kIconUnlocked);
    lock_->toolTip = L"レイヤーのロック";
    lock_->setCheckFunction([this](Control::CheckButtonControl&) {
        // The toggle shows the target's lock, so it toggles the target's lock.
        Edit::EditCommand::toggleLayerLock(target_);
        // Reads the lock back from the layer, so the button shows the layer's real state and not
        // just its own click.
        refresh();
    });
    // Starts below the title row, the strip of 2 under it and one margin.
    content_ = std::make_unique<Control::LayoutControl>(body(), m, m + h + 2, -m, -m);
    // Falls back to default settings when no setting window exists. The conditional yields a copy,
    // and the sliders take their cursor options from it just once, here.
    const auto& settings = System::Singleton<SettingComponent>::instance()
                               ? System::Singleton<SettingComponent>::instance()->settings
                               : SettingComponent::Settings{};
    for (int row = 0; row < kRowCount; ++row) {
        labels_[size_t(row)] =
            std::make_unique<Control::TextControl>(*content_, 0, row * pitch, w, h, Window::dialogText(kRows[row].label), 0);
        auto slider = std::make_unique<Control::SliderInputControl>(*content_, w + m, row * pitch, h);
        slider->setRange(kRows[row].defaultValue, kRows[row].minimum, kRows[row].maximum, kRows[row].step);
        slider->hiddenCursorDrag = settings.slideMouseHidden != 0;
        slider->positionCursor = settings.sliderCursorHidden == 0;
        slider->beginFunction = [this](Control::SliderInputControl&) { beginEdit(); };
        // row is captured by value, so each slider keeps writing to its own property after the
        // loop ends.
        slider->changeFunction = [this, row](Control::SliderInputControl&) { changeValue(Row(row)); };
        slider->endFunction = [this](Control::SliderInputControl&) { endEdit(); };
        sliders_[size_t(row)] = std::move(slider);
    }
    if (Event::EventService* events = eventService()) {
        // Follows the cursor only while the option is on; the flag is read at each event, so the
        // menu switch works at once.
        events->cursorLayerChanged.add(eventOwner(), [this](int) {
            if (!clickLayerChangeTarget) return;
            updateTargetLayer(true);
            procPaint();
        });
        events->sceneChanged.add(eventOwner(), [this](int) {
            updateTargetLayer(true);
            procPaint();
        });
        // Passes false so that a change to a layer updates the shown values without jumping to the
        // cursor layer.
        events->layerChanged.add(eventOwner(), [this] {
            updateTargetLayer(false);
            procPaint();
        });
    }
    procMove();
    // Comes last because refresh uses the title, the lock and all four sliders.
    updateTargetLayer(true);
}

LayerSettingComponent::~LayerSettingComponent() {
    // Children go before their parents: sliders and labels sit in content_, the lock button in
    // title_.
    for (auto& s : sliders_) s.reset();
    for (auto& l : labels_) l.reset();
    content_.reset();
    lock_.reset();
    title_.reset();
}

void LayerSettingComponent::layoutContent() {
    // The last slider is also the last control the constructor makes, so once it is there the
    // title exists too.
    if (!sliders_[kRowCount - 1]) return;
    for (auto& s : sliders_) s->procMove();
    title_->procMove();
}

void LayerSettingComponent::visibilityChanged() {
    // A hidden window skips updates, so its target may be out of date; showing it picks the cursor
    // layer afresh.
    if (!isHidden()) updateTargetLayer(true);
}

void LayerSettingComponent::procPaint() {
    if (!hasArea()) return;
    Media::RenderTarget::Scope scope(drawing());
    if (!scope) return;
    const Window::Rect& r = rect();
    const int32_t h = Setting::settingItemHeight.get();
    // "Grouping" is translucent: laid on the background, never on what the area showed before
    // (the window it replaced, or this window's last picture).
    drawing().fillRect(brushes().brush("Background"), float(r.x), float(r.y), float(r.w), float(r.h));
    // The order matters: the tint goes over the plain background, the strip of 2 under the title
    // is then cut back to the background, and the controls are painted on top.
    drawing().fillRect(brushes().brush("Grouping"), float(r.x), float(r.y), float(r.w), float(r.h));
    drawing().fillRect(brushes().brush("Background"), float(r.x), float(r.y + h), float(r.w), 2);
    title_->procPaint();
    lock_->procPaint();
    for (auto& l : labels_) l->procPaint();
    for (auto& s : sliders_) s->procPaint();
}

void LayerSettingComponent::updateTargetLayer(bool force) {
    if (isHidden()) return;
    Edit::EditService* service = editService();
    if (!service || !service->currentScene) return;
    Edit::Scene& scene = *service->currentScene;
    const int32_t count = scene.layerCount();
    // The target has left its place when its index is out of range or the scene holds another
    // layer at that index, as after a deletion or a scene change. Comparing the pointers catches
    // the cases where the index alone still looks valid.
    const bool moved = !target_ || target_->index < 0 || target_->index >= count ||
                       scene.getLayerObjectList(target_->index).layer != target_;
    if (force || moved) {
        // Limits the cursor to existing layers: cursor 7 in a scene of 5 layers gives 4. The inner
        // max keeps the upper bound from falling below the lower one, which std::clamp does not
        // allow.
        const int32_t index = std::clamp(scene.cursorLayer, 0, std::max(0, count - 1));
        target_ = scene.getLayerObjectList(index).layer;
    }
    // Runs for a kept target too, so values changed elsewhere reach the sliders.
    refresh();
}

// Copies from layer to controls. Setting a slider here cannot alter the layer outside a drag,
// since changeValue ignores calls while recording_ is off.
void LayerSettingComponent::refresh() {
    if (!target_) return;
    lock_->checked = target_->lock != 0;
    title_->setTitle(EditLayerHeaderControl::displayName(*target_, std::max(0, target_->index)));
    sliders_[kRowX]->setValue(target_->x);
    sliders_[kRowY]->setValue(target_->y);
    sliders_[kRowVolume]->setValue(target_->volume);
    sliders_[kRowBalance]->setValue(target_->balance);
}

void LayerSettingComponent::openForCursorLayer() {
    // Choosing the target is left to visibilityChanged, as updateTargetLayer does nothing while
    // the window is hidden.
    if (isHidden()) {
        showInLayout();
        return;
    }
    updateTargetLayer(true);
    procPaint();
}

void LayerSettingComponent::beginEdit() {
    if (!target_ || target_->index < 0) return;
    auto* undo = System::Singleton<Undo::UndoService>::instance();
    if (!undo) return;
    undo->openStep();
    // The layer is recorded before the first change, so the step holds the values from before the
    // drag. recording_ is set last: if any check above fails, changeValue and endEdit do nothing
    // for this drag.
    undo->pushLayerUpdate(target_);
    recording_ = true;
}

void LayerSettingComponent::changeValue(Row row) {
    if (!recording_ || !target_ || target_->index < 0) return;
    // The section is opened before the layer is written and closed after it, with the flags naming
    // what the change affects.
    Edit::UpdateSection section(*editService());
    section.timeControlWindow = 1;
    section.objectChanged = 1;
    section.layerChanged = 1;
    const double v = sliders_[row]->getValue();
    switch (row) {
    // Offsets are whole numbers, rounded half away from zero: 12.5 becomes 13 and -12.5 becomes
    // -13. Volume and balance keep their fractions.
    case kRowX: target_->x = int32_t(std::lround(v)); break;
    case kRowY: target_->y = int32_t(std::lround(v)); break;
    case kRowVolume: target_->volume = float(v); break;
    default: target_->balance = float(v); break;
    }
    section.close();
}

void LayerSettingComponent::endEdit() {
    // Commits just the step that beginEdit opened. The target is not tested here, so the step is
    // closed even if the layer was removed during the drag.
    if (!recording_) return;
    recording_ = false;
    if (auto* undo = System::Singleton<Undo::UndoService>::instance()) undo->commit();
}

void LayerSettingComponent::buildContextMenu(Window::PopupMenu& menu) {
    Window::MenuBase options(menu, L"オプション");
    // The tick shows the value at the time the menu is built; choosing the item flips it between 0
    // and 1.
    Window::MenuItem item = options.insertItem(L"レイヤー選択時に設定対象レイヤーを変更",
                                               [this] { clickLayerChangeTarget = clickLayerChangeTarget ? 0 : 1; });
    if (clickLayerChangeTarget) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    WindowClient::buildContextMenu(menu);
}

Window::WindowClient* LayerSettingComponent::recreateClient() {
    // Must come before the rebuild, because the new window's constructor loads the same settings
    // group.
    config_.save();  // the new one starts from the settings this one holds
    System::Singleton<LayerSettingComponent>::recreateInstance();
    return System::Singleton<LayerSettingComponent>::instance();
}

}  // namespace Component
