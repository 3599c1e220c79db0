/*
 * Keeps a current colour, both as RGB and as hue, saturation and value, and writes it to a colour
 * item of an object under undo. An edit ends in applyColor, which writes the item and closes an
 * update section; the hook then calls updateColor, which reads the item back and reloads the
 * editors. Without a target, applyColor reloads them itself and the window only holds the colour.
 * The target comes from focus and scene events or from the title's menu, and applyColor and
 * updateColor drop it first if its effect or item has left the object.
 */
#include "ui/setting/EffectColorSettingComponent.h"

#include <algorithm>

#include "core/Dialog.h"
#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemColor.h"
#include "media/RGB8.h"
#include "media/ResourceService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/ColorCircleControl.h"
#include "ui/setting/ColorInputControl.h"
#include "ui/setting/PaletteControl.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/SettingWindowMenu.h"
#include "window/DialogItems.h"
#include "window/DialogTemplate.h"
#include "window/TextControl.h"
#include "window/ToolTips.h"
#include "window/WindowFloating.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"
#include "window/WindowTitleControl.h"
#include "window/DefaultPlacement.h"

namespace Component {
namespace {

constexpr const wchar_t* kTitle = L"色設定";
constexpr size_t kBitmapPalette = 22, kBitmapPick = 17;  // stacked sheets, sparkles

Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }
Undo::UndoService* undoService() { return System::Singleton<Undo::UndoService>::instance(); }

// The window whose update-section hook is installed: a window rebuilt in place installs its own
// before the old one goes, and the old one must then leave it be.
const EffectColorSettingComponent* colorHookOwner = nullptr;

int32_t styleLayout(const char* key, int32_t fallback) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->layout().findValue(key).toIntOr(fallback) : fallback;
}

// Tests the type number and the real class, so callers may use static_cast on an item that passes.
bool isColorItem(const Effect::EffectItem* item) {
    return (item->type == Effect::kItemColor || item->type == Effect::kItemColorOptional) &&
           dynamic_cast<const Effect::EffectItemColor*>(item);
}

System::RGBA itemColor(const Effect::EffectItemColor& item) {
    return {item.red / 255.0f, item.green / 255.0f, item.blue / 255.0f, 1.0f};
}

// Writing a colour also clears none, so an optional item that had no colour gets one.
void writeColor(Effect::EffectItemColor& item, const Media::RGB8& bytes) {
    item.red = bytes.r, item.green = bytes.g, item.blue = bytes.b;
    item.none = 0;
}

// The effect of the object that holds the item, or none.
std::shared_ptr<Effect::EffectBase> effectHolding(const Edit::Object& object, const Effect::EffectItem* item) {
    for (const auto& effect : object.effects)
        if (std::find(effect->items.begin(), effect->items.end(), item) != effect->items.end()) return effect;
    return nullptr;
}

}  // namespace

EffectColorSettingComponent::EffectColorSettingComponent()
    : WindowClientRenderTarget(kTitle, "setting.color", Window::defaultLayout(System::Table::ToolWindow::ColorSetting),
                               Window::defaultDetachMode(System::Table::ToolWindow::ColorSetting)),
      margin_(styleLayout("SettingItemMarginWidth", 4)), itemHeight_(Setting::settingItemHeight),
      container_(this, priority() + 1, area_, area_) {
    config_.add("ColorCircleAngle", &colorCircleAngle, 60).add("SelectPalette", &selectPalette, L"");
    // Loaded before the controls are made, so selectPalette already holds the saved name when it
    // is passed to the palette below.
    config_.loadUser();
    layout_ = std::make_unique<Control::LayoutControl>(container_, 0, 0, 0, 0);
    title_ = std::make_unique<WindowTitleControl>(*layout_, 0, itemHeight_, kTitle, nullptr, false);
    title_->clickFunction = [this](WindowTitleControl&) { showTargetMenu(); };
    auto& paletteButton = title_->addBitmapButton(bitmaps().bitmap(kBitmapPalette));
    paletteButton.toolTip = L"パレットを切替";
    paletteButton.clickFunction = [this](Control::ButtonControl&) { palette_->showPaletteMenu(); };
    auto& pickButton = title_->addBitmapButton(bitmaps().bitmap(kBitmapPick));
    pickButton.toolTip = L"画面上から色を取得";
    pickButton.clickFunction = [this](Control::ButtonControl&) { startColorPick(); };
    title_->addCloseButton(*this);
    preview_ = std::make_unique<EffectColorPreviewControl>(*layout_, *this);
    rgb_ = std::make_unique<EffectColorInputRGBControl>(*layout_, *this);
    circle_ = std::make_unique<EffectColorCircleControl>(*layout_, *this);
    hsv_ = std::make_unique<EffectColorInputHSVControl>(*layout_, *this);
    palette_ = std::make_unique<EffectColorPaletteControl>(*layout_, *this);
    // The handlers reach the title and the editors through setTarget and clearTarget, so they are
    // added only after the controls exist.
    if (Event::EventService* events = eventService()) {
        events->focusObjectChanged.add(eventOwner(), [this](std::shared_ptr<Edit::Object> o) { updateTarget(o); });
        events->sceneChanged.add(eventOwner(), [this](int) { updateTarget(focusedObject()); });
    }
    colorHookOwner = this;
    Edit::UpdateSection::windowHooks().colorWindow = [this] { updateColor(); };
    palette_->selectPalette(selectPalette);
    // Comes last because it places and moves all the controls made above.
    procMove();
}

EffectColorSettingComponent::~EffectColorSettingComponent() {
    if (colorHookOwner == this) {
        colorHookOwner = nullptr;
        Edit::UpdateSection::windowHooks().colorWindow = nullptr;
    }
    // The controls were built on layout_, so they go first and layout_ last.
    palette_.reset();
    hsv_.reset();
    circle_.reset();
    rgb_.reset();
    preview_.reset();
    title_.reset();
    layout_.reset();
}

std::shared_ptr<Edit::Object> EffectColorSettingComponent::focusedObject() const {
    Edit::EditService* edit = editService();
    return edit && edit->currentScene ? edit->currentScene->focus : nullptr;
}

// The target's pointers keep a removed object or effect alive, so being non-null proves nothing;
// membership in the lists does. A negative layer counts as gone. The effect is looked up before
// its items are read.
bool EffectColorSettingComponent::targetStillExists() const {
    if (!target.item || !target.object || target.object->layer < 0) return false;
    const auto& chain = target.object->effects;
    return std::find(chain.begin(), chain.end(), target.effect) != chain.end() &&
           std::find(target.effect->items.begin(), target.effect->items.end(), target.item) !=
               target.effect->items.end();
}

void EffectColorSettingComponent::setTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemColor* item,
                                            bool withSelection) {
    if (!object || !item) return;
    std::shared_ptr<Effect::EffectBase> effect = effectHolding(*object, item);
    // An item that is in none of the object's effects leaves the old target in place.
    if (!effect) return;
    target.object = object;
    target.effect = effect;
    target.item = item;
    target.sameEffects.clear();
    Edit::EditService* edit = editService();
    if (withSelection && edit && edit->currentScene)
        target.sameEffects = edit->currentScene->findSameEffects(*object, effect.get());
    // The previous colour starts as the item's own, so the swatch can bring back what the item had
    // when it became the target.
    previousColor = itemColor(*item);
    setColor(previousColor);
    updateTitle();
    reloadEditors();
    showInLayout();
    if (auto* setting = System::Singleton<SettingComponent>::instance()) setting->paint();
}

// The current and previous colours stay, so the editors keep working without a target.
void EffectColorSettingComponent::clearTarget() {
    target = ColorTarget{};
    updateTitle();
}

void EffectColorSettingComponent::updateColor() {
    // Must come before the item is read, as a target that is gone is not to be shown or edited.
    if (hasTarget() && !targetStillExists()) clearTarget();
    // After the window's own edit the bytes match and setColor returns early, which keeps the hue
    // and saturation that RGB cannot carry.
    if (hasTarget()) setColor(itemColor(*target.item));
    reloadEditors();
}

// Looks only at the object's first effect and takes its first colour item; items of later effects
// are reached through the title's menu. A hidden window, no object or no such item clears the
// target.
void EffectColorSettingComponent::updateTarget(const std::shared_ptr<Edit::Object>& object) {
    if (!isHidden() && object && !object->effects.empty()) {
        for (Effect::EffectItem* item : object->effects.front()->items) {
            if (!isColorItem(item)) continue;
            setTarget(object, static_cast<Effect::EffectItemColor*>(item), false);
            updateTitle();
            return;
        }
    }
    if (hasTarget()) clearTarget();
}

// Black has no saturation or hue and grey has no hue, so those keep their last values. Going from
// pure blue to black sets value to 0 but leaves saturation at 1 and hue at 2/3, so raising V
// brings blue back. A colour with the same bytes changes nothing, not even the float values.
void EffectColorSettingComponent::setColor(const System::RGBA& next) {
    if (Media::RGB8::fromFloat(color.r, color.g, color.b) == Media::RGB8::fromFloat(next.r, next.g, next.b)) return;
    color = next;
    const Media::HSV hsv = Media::RGB8::toHSV(next.r, next.g, next.b);
    value = hsv.v;
    if (hsv.v > 0) saturation = hsv.s;
    if (hsv.v > 0 && hsv.s > 0) hue = hsv.h;
}

void EffectColorSettingComponent::applyColor() {
    if (hasTarget() && !targetStillExists()) clearTarget();
    Edit::EditService* edit = editService();
    Undo::UndoService* undo = undoService();
    if (hasTarget() && edit && undo) {
        Edit::UpdateSection section(*edit);
        section.panelValues = section.timeControlWindow = section.colorWindow = section.objectChanged = 1;
        section.target = target.object;
        // During a slider drag or a swatch swap the step is already open and holds the target's
        // undo entry. Otherwise one is begun here, before the write, while the item still has its
        // old colour.
        if (!undo->isStepOpen()) {
            undo->begin(section);
            target.pushUndo(*undo);
        }
        const Media::RGB8 bytes = Media::RGB8::fromFloat(color.r, color.g, color.b);
        writeColor(*target.item, bytes);
        const auto& items = target.effect->items;
        // The target was checked above, so the item is found and index is valid for its own
        // effect.
        const size_t index = size_t(std::find(items.begin(), items.end(), target.item) - items.begin());
        for (const auto& same : target.sameEffects) {
            // The other effects are matched by position, then by type and name, so a shorter or
            // different item list is passed over and not written by mistake.
            if (index >= same->items.size()) continue;
            Effect::EffectItem* other = same->items[index];
            if (other->type != target.item->type || other->name != target.item->name) continue;
            if (auto* colorItem = dynamic_cast<Effect::EffectItemColor*>(other)) writeColor(*colorItem, bytes);
        }
        section.close();
        return;  // the section's close reloads the editors through updateColor
    }
    reloadEditors();
}

// The slider blocks hold values of their own and need a reload; the swatch reads the window's
// colour as it paints.
void EffectColorSettingComponent::reloadEditors() {
    rgb_->reload();
    hsv_->reload();
    paintChildren();
}

// Pushes the target's undo entry once for the whole drag. applyColor sees the open step and adds
// no more, and endDragStep commits it.
void EffectColorSettingComponent::beginDragStep() {
    Undo::UndoService* undo = undoService();
    if (!hasTarget() || !undo) return;
    undo->openStep();
    target.pushUndo(*undo);
}

void EffectColorSettingComponent::endDragStep() {
    Undo::UndoService* undo = undoService();
    if (hasTarget() && undo) undo->commit();
}

// Without a target the title control restores its own text; with one it shows the target's name,
// translated when the service exists.
void EffectColorSettingComponent::updateTitle() {
    if (!hasTarget()) {
        title_->updateTitle();
        return;
    }
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    const std::wstring name = target.getName();
    title_->setTitle(translate ? std::wstring(translate->translateText(name.c_str())) : name);
}

void EffectColorSettingComponent::showTargetMenu() {
    std::shared_ptr<Edit::Object> object = focusedObject();
    if (!object) {
        showTipBelowCursor(L"設定対象のオブジェクトをフォーカスすると表示されます");
        return;
    }
    // Gathers the colour items of all the object's effects, not only those of the first as
    // updateTarget does.
    std::vector<Effect::EffectItemColor*> candidates;
    for (const auto& effect : object->effects)
        for (Effect::EffectItem* item : effect->items)
            if (isColorItem(item)) candidates.push_back(static_cast<Effect::EffectItemColor*>(item));
    if (candidates.empty()) {
        showTipBelowCursor(L"色の設定対象項目がありません");
        return;
    }
    Window::PopupMenu menu;
    for (Effect::EffectItemColor* item : candidates) {
        // A temporary target, made only to build the entry's name; the window's own target changes
        // when an entry is chosen.
        ColorTarget entry;
        entry.object = object;
        entry.effect = effectHolding(*object, item);
        entry.item = item;
        // The callback holds the object by shared pointer, and setTarget looks the item up in its
        // effects again before reading it.
        Window::MenuItem added = menu.insertItem(entry.getName(), [this, object, item] {
            setTarget(object, item, false);
            updateTitle();
        });
        if (item == target.item) CheckMenuItem(added.menu, added.id, MF_BYCOMMAND | MF_CHECKED);
    }
    menu.show();
}

// The title shows the prompt until the pick ends and updateTitle puts the target's name back. A
// null rgb leaves the colour as it was. The callback is set before the mouse service is started,
// so a result finds it in place.
void EffectColorSettingComponent::startColorPick() {
    title_->colorPickFunction = [this](const uint8_t* rgb) {
        title_->colorPickFunction = nullptr;
        updateTitle();
        if (!rgb) return;
        setColor({rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f});
        applyColor();
    };
    const wchar_t* text = L"マウスクリックで色を取得";
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    title_->setTitle(Translate::active && translate ? translate->message().translate(text) : text);
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance()) mouse->startColorPick(title_.get());
}

void EffectColorSettingComponent::procMove() {
    const Window::Rect& r = rect();
    area_ = {r.x, r.y, std::max(r.w, 0), std::max(r.h, 0)};
    // b is the height of three slider rows with 2 pixels after each, plus 2, and also the swatch's
    // side: with h = 20 it is 3 * 22 + 2 = 68.
    const int32_t m = margin_, h = itemHeight_, b = 3 * (h + 2) + 2;
    const int32_t w = area_.w, t = area_.h;
    layout_->setLayoutSpec(0, 0, 0, 0);
    title_->setLayoutSpec(0, 0, 0, h);
    const int32_t y0 = h + 2 * m;
    preview_->setLayoutSpec(m, y0, b, b);
    // The width left for each slider block when both are shown. With w = 400, m = 4 and b = 68 it
    // is (400 - 12 - 68) / 2 = 160, so RGB covers 72 to 232 and HSV 236 to 396.
    const int32_t e = std::max((w - 3 * m - b) / 2, 1);
    auto& format = Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kControl];
    Window::MeasuredText sample(format.get(), L"-999.0");
    const int32_t f = int32_t(sample.width) + 2 * h;
    // f is the room for the widest sample number plus two item heights. If half the width is less,
    // HSV is hidden and RGB takes the whole row: with w = 200, e is 60 and RGB gets 200 - 4 - 72 =
    // 124.
    if (e < f) {
        rgb_->setLayoutSpec(b + m, y0, std::max(w - m - (b + m), 1), b);
        hsv_->visible = false;
        hsv_->setLayoutSpec(0, 0, 1, 1);
    } else {
        rgb_->setLayoutSpec(b + m, y0, e, b);
        hsv_->visible = true;
        hsv_->setLayoutSpec(w - (e + m), y0, e, b);
    }
    const int32_t y1 = y0 + b + m + m / 2;
    // The circle and the palette are equal squares, limited by the height left or half the width,
    // and never below 1. With w = 400 and enough height the side is 196: circle 2 to 198, palette
    // 202 to 398.
    const int32_t side = std::max(std::min(t - m / 2 - y1, (w - 2 * m) / 2), 1);
    circle_->setLayoutSpec(m / 2, y1, side, side);
    palette_->setLayoutSpec(m + m / 2 + side, y1, side, side);
    // The controls' procMove works from their rectangles, so the new layout is settled before
    // those calls.
    container_.updateChildLayout();
    title_->procMove();
    preview_->procMove();
    rgb_->procMove();
    hsv_->procMove();
    circle_->procMove();
    palette_->procMove();
}

// Called alone by reloadEditors and inside procPaint's scope for a full paint. It leaves out the
// title and the window's background, so a colour change redraws only the editors.
void EffectColorSettingComponent::paintChildren() {
    if (isHidden() || rect().w <= 0 || rect().h <= 0) return;
    Media::RenderTarget::Scope scope(drawing());
    if (!scope) return;
    preview_->procPaint();
    rgb_->procPaint();
    if (hsv_->visible) hsv_->procPaint();
    circle_->procPaint();
    palette_->procPaint();
}

void EffectColorSettingComponent::procPaint() {
    if (isHidden() || rect().w <= 0 || rect().h <= 0) return;
    Media::RenderTarget::Scope scope(drawing());
    if (!scope) return;
    const Window::Rect& r = rect();
    // "Grouping" is translucent: laid on the background, never on what the area showed before
    // (the window it replaced, or this window's last picture).
    drawing().fillRect(brushes().brush("Background"), float(r.x), float(r.y), float(r.w), float(r.h));
    drawing().fillRect(brushes().brush("Grouping"), float(r.x), float(r.y), float(r.w), float(r.h));
    title_->procPaint();
    paintChildren();
}

void EffectColorSettingComponent::buildContextMenu(Window::PopupMenu& menu) {
    Window::MenuBase options(menu, L"オプション");
    options.insertItem(L"カラーサークルの基準角度", [this] {
        Dialog::DialogTemplate dialog(L"カラーサークルの基準角度");
        auto* field = dialog.addItemInteger(L"基準角度", colorCircleAngle, 0, 360);
        // A cancelled dialog keeps the old angle and the cached ring.
        if (!dialog.create()) return;
        // config_ was given this variable's address, so the assignment is enough for the next save
        // to include it.
        colorCircleAngle = field->value;
        circle_->markStale();
        circle_->repaint();
    });
    WindowClient::buildContextMenu(menu);
}

// The base call comes first because procPaint returns at once while the window is hidden.
void EffectColorSettingComponent::setVisible(bool visible) {
    WindowClient::setVisible(visible);
    procMove();
    procPaint();
}

Window::WindowClient* EffectColorSettingComponent::recreateClient() {
    config_.save();  // the new one starts from the settings this one holds
    // The constructor loads the saved settings, hence the save before it. This object may be gone
    // after the call, so no member is touched below it and the new window is fetched from the
    // singleton.
    System::Singleton<EffectColorSettingComponent>::recreateInstance();
    return System::Singleton<EffectColorSettingComponent>::instance();
}

}  // namespace Component
