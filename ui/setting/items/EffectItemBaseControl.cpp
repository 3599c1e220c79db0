/*
 * Gives a parameter row its geometry, mouse handling, painting and undoable edits. Presses and
 * hovers arrive at the row itself, which passes them to the label's function or to the row's own
 * actions. An edit runs inside runSection, which opens an update section, lets the change call
 * commit and then closes the section. commit records the effect for undo, sets and announces the
 * shown item, then repeats the value on the matching items of the selection. Closing may rebuild
 * the panels and destroy the row, so callers must check the answer before touching it again.
 */
#include "ui/setting/items/EffectItemBaseControl.h"

#include <algorithm>
#include <cmath>

#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"
#include "window/WindowMenu.h"

namespace Component {

// The fallback also covers a missing settings service.
int32_t styleLayout(const char* key, int32_t fallback) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) return fallback;
    return settings->layout().findValue(key).toIntOr(fallback);
}

namespace {

Undo::UndoService& undoService() { return *System::Singleton<Undo::UndoService>::instance(); }

}  // namespace

// Members initialise in declaration order and inner_ is built from margin_, so margin_ must stay
// declared before it.
EffectItemBaseControl::EffectItemBaseControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                             int32_t height)
    : WindowControlRenderTarget(panel.itemLayout(), 0, 0, 0, height), panel_(panel), effect_(std::move(effect)),
      headerWidth_(styleLayout("SettingItemHeaderWidth", 96)), margin_(styleLayout("SettingItemMarginWidth", 4)),
      inner_(*this, margin_, 0, -margin_, -2), rowHeight_(height) {
    // The layout holder takes no mouse: presses between the parts reach the row.
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance()) mouse->removeWindowMouse(&inner_);
}

// The label was built on inner_, so it goes while inner_ still exists. parts_ keeps its raw
// pointer, so nothing may walk the parts after this.
EffectItemBaseControl::~EffectItemBaseControl() {
    clickAction = nullptr;
    hoverAction = nullptr;
    label_.reset();
}

SettingComponent& EffectItemBaseControl::settingWindow() { return *System::Singleton<SettingComponent>::instance(); }

std::shared_ptr<Edit::Object> EffectItemBaseControl::object() { return settingWindow().object; }

std::wstring EffectItemBaseControl::labelText() const {
    Effect::EffectItem* item = getItem();
    return item ? Effect::translatedEffectText(item->name, effect_->name) : std::wstring();
}

// Call it once the derived class's item is in place: during this class's own construction
// getItem() answers null and the caption would be empty. A second call would destroy the first
// label while parts_ still points to it.
EffectItemBaseControl::Label& EffectItemBaseControl::addLabel() {
    label_ = std::make_unique<Label>(inner_, 0, 0, headerWidth_, 0, labelText(), 2);
    addPart(*label_);
    return *label_;
}

void EffectItemBaseControl::procLButtonDown(int32_t x, int32_t y) {
    // x and y are relative to the row, while the label's rectangle shares the space of the row's
    // own, hence the added origin: a press at (12, 5) in a row at (100, 50) is tested as (112,
    // 55).
    const bool onLabel = label_ && label_->clickFunction &&
                         label_->visibleRect().contains(x + visibleRect().x, y + visibleRect().y);
    if (!onLabel && !clickAction) return;
    System::Singleton<Window::WindowMouseService>::instance()->beginCapture(x, y,
                                                                            Window::WindowMouseService::Cursor::Arrow);
    // The label wins over the row's action. Either may end in a panel rebuild that destroys the
    // row, so no member is read after the call.
    if (onLabel) label_->clickFunction();
    else clickAction();
}

// Only a row with a click action changes its background under the mouse, so other rows skip the
// repaint.
void EffectItemBaseControl::procMouseEnter() {
    if (clickAction) repaint();
}

void EffectItemBaseControl::procMouseLeave() {
    if (clickAction) repaint();
}

void EffectItemBaseControl::procMouseHover() {
    if (hoverAction) hoverAction();
}

void EffectItemBaseControl::procPaint() {
    const Window::Rect& r = fullRect();
    if (!visible || r.w <= 0 || r.h <= 0) return;
    DrawScope scope(*this);
    if (!scope) return;
    panel_.paintRowBackground(*this, clickAction && hovered);
    for (Window::WindowControl* part : parts_)
        if (auto* drawn = dynamic_cast<Window::WindowControlRenderTarget*>(part); drawn && drawn->visible)
            drawn->procPaint();
}

void EffectItemBaseControl::procMove() {
    // The label is laid out inside inner_, so inner_ must have its new rectangle before the parts
    // update theirs.
    inner_.updateRect();
    for (Window::WindowControl* part : parts_) {
        part->updateRect();
        part->procMove();
    }
}

void EffectItemBaseControl::updateRect() {
    WindowControl::updateRect();
    const Window::Rect& f = fullRect();
    int32_t w = std::max(f.w, 0);
    // Neighbours that share a span value truncate the same product and so meet without gap or
    // overlap: at width 301, spans 0 to 0.5 and 0.5 to 1 give 0 to 150 and 150 to 301.
    int32_t left = f.x + int32_t(std::trunc(w * spanStart)), right = f.x + int32_t(std::trunc(w * spanEnd));
    setRect(left, f.y, right, f.y + f.h);
}

void EffectItemBaseControl::applySpan(float start, float end) {
    if (!(end > start)) start = 0.0f, end = 1.0f;
    spanStart = start;
    spanEnd = end;
    if (start > 0.0f) inner_.setLayoutSpec(0, 0, -margin_, -2);
}

// A row that can be given a file must override this; the base throws instead of silently dropping
// the path.
void EffectItemBaseControl::updateFile(const std::wstring&) {
    throw System::makeException("Component::EffectItemBaseControl::updateFile", "not implement.");
}

// Asking uses up the change: a second call with the same value answers false. The separate flag
// makes the first call answer true even when the item's text is empty.
bool EffectItemBaseControl::takeValueChange() {
    Effect::EffectItem* item = getItem();
    std::string now = item ? item->toString() : std::string();
    const bool changed = !valueTaken_ || now != shownValue_;
    shownValue_ = std::move(now);
    valueTaken_ = true;
    return changed;
}

void EffectItemBaseControl::invokeAction() {
    // The item and object are looked up at hover time, not when the action is set. The lambda
    // holds the bare row pointer, so it must not outlive the row.
    hoverAction = [this] {
        Effect::ItemEvent event;
        event.type = Effect::ItemEvent::kItemAction;
        event.item = getItem();
        event.object = object();
        event.effect = effect_;
        effect_->onItemEvent(event);
    };
}

void EffectItemBaseControl::setItemButton(const std::wstring& caption, std::function<void()> action) {
    itemButtonCaption_ = caption;
    // Without a label only the caption is kept and the action is dropped, so the label has to be
    // added first.
    if (label_) label_->clickFunction = std::move(action);
}

std::vector<EffectItemBaseControl::SameItem> EffectItemBaseControl::findSameItems() const {
    std::vector<SameItem> found;
    auto shown = object();
    auto* edit = System::Singleton<Edit::EditService>::instance();
    Effect::EffectItem* item = getItem();
    if (!shown || !edit || !edit->currentScene || !item) return found;
    const Edit::Scene& scene = *edit->currentScene;
    if (scene.selection.objects.empty()) return found;
    const auto& items = effect_->items;
    auto at = std::find(items.begin(), items.end(), item);
    if (at == items.end()) return found;
    // Twins are found by position in the effect's item list, then confirmed by type and name,
    // since the other effect's list may be shorter or differ at that place.
    const size_t index = size_t(at - items.begin());
    for (auto& [other, same] : scene.findSameEffectsIf(*shown, effect_.get())) {
        if (index >= same->items.size()) continue;
        Effect::EffectItem* twin = same->items[index];
        if (twin->type == item->type && twin->name == item->name) found.push_back({other, same, twin});
    }
    return found;
}

void EffectItemBaseControl::beginStep(Edit::UpdateSection& section) {
    section.objectChanged = 1;
    section.timeControlWindow = 1;
    section.target = object();
    undoService().begin(section);
    // Recorded before the caller changes anything, so that undo has the old value.
    undoService().pushEffectUpdate(effect_);
}

// Needs a non-null getItem(). The answer of `set` is not looked at here, so `set` itself must
// leave an item of another class untouched. Only the shown effect is notified.
void EffectItemBaseControl::commit(Edit::UpdateSection& section, const std::function<bool(Effect::EffectItem&)>& set) {
    beginStep(section);
    Undo::UndoService& undo = undoService();
    set(*getItem());
    effect_->notifyItemChange(section, object(), effect_, *getItem());
    for (const SameItem& same : findSameItems()) {
        undo.pushEffectUpdate(same.effect);  // kept only when the value changed
        set(*same.item);
    }
}

bool EffectItemBaseControl::runSection(const std::function<void(Edit::UpdateSection&)>& change) {
    Edit::UpdateSection section(*System::Singleton<Edit::EditService>::instance());
    change(section);
    // Read before close(), after which no member is touched, as a rebuild takes the row with it.
    const bool stays = !section.panelRebuild;
    section.close();
    return stays;
}

bool EffectItemBaseControl::commitOnShown(const std::function<void(Edit::UpdateSection&)>& change) {
    return runSection([&](Edit::UpdateSection& section) {
        beginStep(section);
        change(section);
    });
}

std::vector<std::shared_ptr<Edit::Scene>> EffectItemBaseControl::otherScenes() {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit) return {};
    // With scenes 0, 1, 2 and 3 and scene 2 being edited, the list is 1 and 3.
    const int32_t editing = edit->currentScene ? edit->currentScene->id : -1;
    return Edit::filterSceneList(edit->project.getSortedSceneList(), [editing](const Edit::Scene& scene) {
        return scene.id != 0 && scene.id != editing;
    });
}

void EffectItemBaseControl::insertSceneMenu(Window::MenuBase& menu, int32_t current,
                                            const std::function<void(int32_t)>& choose) {
    Window::MenuBase scenes(menu, L"シーン");
    const auto list = otherScenes();
    for (const auto& scene : list) {
        // The id is copied into the callback, because the choice comes after this loop has moved
        // on.
        const int32_t id = scene->id;
        const Window::MenuItem entry = scenes.insertItem(scene->name, [choose, id] { choose(id); });
        if (id == current) CheckMenuItem(entry.menu, entry.id, MF_BYCOMMAND | MF_CHECKED);
    }
    // The submenu's entry is addressed by its position, found through its handle, as it has no
    // command id of its own like the scene entries.
    if (list.empty())
        EnableMenuItem(menu.handle(), UINT(menu.findSubMenuPosition(scenes.handle())), MF_BYPOSITION | MF_GRAYED);
}

}  // namespace Component
