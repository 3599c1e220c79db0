/*
 * Lists the objects under the cursor frame, at most one per layer, as rows that can be selected,
 * locked and switched on or off. Events lead to rebuildRows, which asks gather for the objects
 * that pass the filter switches and hands them to the rows, reusing these when the count is
 * unchanged. A row reads its state from its object, compares it with what it last painted, and
 * sends clicks to the edit service and its toggles to EditCommand. Selection and focus live in the
 * current scene; a change to them alters only the highlight, so it repaints the list without
 * rebuilding it.
 */
#include "ui/tools/ObjectListComponent.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "core/BaseMenu.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "ui/timeline/EditLayerHeaderControl.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"
#include "window/DefaultPlacement.h"

namespace Component {

namespace {

// Style bitmap entries of the row icons and toggles.
enum Icon : size_t {
    kIconCamera = 1, kIconSpeaker = 6, kIconLocked = 8, kIconUnlocked = 9, kIconClipping = 10, kIconGroup = 12,
    kIconFilm = 14, kIconPicture = 15, kIconGear = 16, kIconSparkles = 17, kIconText = 18
};

// The service has to exist when this is called; gather looks it up by itself and copes with null.
Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }
// The high bit tells whether the key is down; the low bit is the toggle state and is masked out.
bool controlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }
bool named(const Effect::EffectBase& effect, const wchar_t* name) { return std::wcscmp(effect.name, name) == 0; }
// A filter object's first effect counts as a filter; the media is what the object yields, so a
// camera control counts as a camera.
uint8_t kindOf(const Effect::EffectBase& effect) { return effect.filterObject ? Effect::kKindFilter : effect.kind; }
uint8_t mediaOf(const Effect::EffectBase& effect) { return effect.objectMedia; }

// Appends the items of a menu given as data to a system menu.
void appendData(Window::MenuBase& menu, const Window::BaseMenu& data) {
    for (const auto& item : data.items()) {
        if (item.separator()) {
            // A separator carries no label or command to insert, so the rest of the loop is
            // skipped.
            menu.insertSeparator();
            continue;
        }
        Window::MenuItem added = menu.insertItem(item.label, item.command);
        if (item.greyed) EnableMenuItem(added.menu, added.id, MF_BYCOMMAND | MF_GRAYED);
    }
}

Window::MenuItem toggleItem(Window::MenuBase& menu, const wchar_t* label, int32_t* value, std::function<void()> after) {
    // The item keeps the bare pointer, so the value has to outlive the menu. It is flipped before
    // after() runs, which lets a rebuild see the new setting. The check mark is set only when the
    // item is made; a menu built anew shows the current state.
    Window::MenuItem item = menu.insertItem(label, [value, after] {
        *value = *value ? 0 : 1;
        after();
    });
    if (*value) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    return item;
}

}  // namespace

// ---- ObjectButtonControl

ObjectButtonControl::ObjectButtonControl(ObjectListComponent& owner, Control::ListItemControl& list,
                                         std::shared_ptr<Edit::Object> object)
    : ButtonControl(list.rows(), 0, 0, 0, Setting::listItemHeight.get() + 2), ListItemBase(list, *this),
      owner_(owner) {
    // With an item height of 24 the row is 26 high, the toggles are 18 wide and area is 42.
    // Counted from the right edge, the lock covers 42 to 24 and the show toggle 21 to 3, which
    // leaves gaps of 3.
    const int32_t h = Setting::listItemHeight.get(), area = 2 * h - 6, side = h - 6;
    lock_ = std::make_unique<Control::CheckBitmapButtonControl>(*this, -area, 3, side, side);
    show_ = std::make_unique<Control::CheckButtonControl>(*this, -area + h - 3, 3, side, side);
    lock_->bitmapOn = bitmaps().bitmap(kIconLocked);
    lock_->bitmapOff = bitmaps().bitmap(kIconUnlocked);
    lock_->toolTip = L"プレビュー編集の操作をロック";
    lock_->setCheckFunction([this](Control::CheckButtonControl& b) {
        // A row can be without an object, and then a click on a toggle changes nothing.
        if (object_) Edit::EditCommand::setLockClickObject(object_, b.checked);
    });
    show_->setCheckFunction([this](Control::CheckButtonControl& b) {
        if (object_) Edit::EditCommand::setEnableClickObject(object_, b.checked);
    });
    acceptsRightButton = true;
    // Comes after both toggles are made, because setObject goes on to write to them in
    // updateToggles.
    setObject(std::move(object));
}

ObjectButtonControl::~ObjectButtonControl() {
    // The toggles are children of this control and go while it is still whole.
    show_.reset();
    lock_.reset();
}

// The order of the tests decides. Controls are settled first, by name; then filters that yield
// video; whatever else is not an input gets the gear, an audio filter among them. For inputs,
// clipping wins over the name, so a clipped text object shows the clipping icon, and the media
// counts only when no name matched.
size_t ObjectButtonControl::chooseIcon(const Edit::Object& object) {
    if (object.effects.empty()) return kIconGear;
    const Effect::EffectBase& e = *object.effects.front();
    const uint8_t kind = kindOf(e), media = mediaOf(e);
    if (kind == Effect::kKindControl) {
        if (named(e, L"カメラ制御")) return kIconCamera;
        if (named(e, L"グループ制御") || named(e, L"グループ制御(音声)")) return kIconGroup;
        return kIconGear;
    }
    if (kind == Effect::kKindFilter && (media == Effect::kMediaVideo || media == Effect::kMediaBoth))
        return kIconSparkles;
    if (kind != Effect::kKindInput) return kIconGear;
    if (object.clipping) return kIconClipping;
    if (named(e, L"動画ファイル") || named(e, L"シーン")) return kIconFilm;
    if (named(e, L"テキスト")) return kIconText;
    if (media == Effect::kMediaAudio) return kIconSpeaker;
    return kIconPicture;
}

void ObjectButtonControl::setObject(std::shared_ptr<Edit::Object> object) {
    if (object != object_) {
        object_ = std::move(object);
        icon_ = object_ ? chooseIcon(*object_) : size_t(kIconGear);
    }
    // Runs for an unchanged object too: rebuildRows passes the same one again after an edit, and
    // its flags may differ by then.
    updateToggles();
}

void ObjectButtonControl::updateToggles() {
    // Null when there is no object or no effect; both toggles are then off and the lock stays
    // visible.
    const Effect::EffectBase* first = object_ && !object_->effects.empty() ? object_->effects.front().get() : nullptr;
    show_->checked = first && !first->disable;
    lock_->checked = first && first->displayLock;
    const bool filterObject = first && named(*first, L"フィルタオブジェクト");
    show_->toolTip = filterObject ? L"フィルタ効果の有効・無効" : L"オブジェクトの表示・非表示";
    // Sound has nothing to drag in the preview: audio rows carry no lock.
    const bool audio = first && mediaOf(*first) == Effect::kMediaAudio;
    lock_->visible = lock_->enabled = !audio;
}

std::wstring ObjectButtonControl::text() const {
    if (!object_) return {};
    if (!object_->name.empty()) return object_->name;
    const auto& effects = object_->effects;
    if (effects.empty()) return {};
    // A filter object is named after the effect behind its leading marker. With the marker alone,
    // the marker's own name is shown.
    if (effects.size() >= 2 && named(*effects.front(), L"フィルタオブジェクト")) return effects[1]->getDisplayName();
    return effects.front()->getDisplayName();
}

bool ObjectButtonControl::highlighted() const {
    if (!object_) return false;
    const Edit::Scene& scene = *edit().currentScene;
    // A selection takes precedence over the focus: while anything is selected, a focused but
    // unselected object is not highlighted.
    if (!scene.selection.objects.empty()) return object_->selected != 0;
    return scene.focus == object_;
}

void ObjectButtonControl::procMove() {
    // The same sums as in the constructor, so a changed item height is taken up at the next move.
    // Both places have to agree.
    const int32_t h = Setting::listItemHeight.get(), area = 2 * h - 6, side = h - 6;
    lock_->setLayoutSpec(-area, 3, side, side);
    show_->setLayoutSpec(-area + h - 3, 3, side, side);
}

ObjectButtonControl::Look ObjectButtonControl::look() const {
    // Holds what the picture depends on. Anything new that procPaint draws from has to be added
    // here, or changedSincePaint misses it and the row keeps its old picture.
    return {object_.get(), icon_, text(), highlighted(), hovered, show_->checked, lock_->checked, lock_->visible,
            visibleRect()};
}

// A row that has never been painted counts as changed.
bool ObjectButtonControl::changedSincePaint() const { return !painted_ || !(*painted_ == look()); }

void ObjectButtonControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    // Recorded only once drawing can start, so a paint given up above leaves the row marked as
    // changed.
    painted_ = look();
    const float w = float(fullRect().w), h = float(Setting::listItemHeight.get());
    const char* body = highlighted() ? "ButtonBodySelect" : hovered ? "ButtonBodyHover" : "ButtonBody";
    drawing().fillRect(brush(body), 0, 0, w, h);
    // The strip's colour is translucent: laid on the background, not on the row's last picture.
    drawing().fillRect(brush("Background"), 0, h, w, 2);
    drawing().fillRect(brush("Grouping"), 0, h, w, 2);
    if (ID2D1Bitmap* icon = bitmaps().bitmap(icon_)) drawing().drawBitmap(icon, 3, 3, h - 6, h - 6);
    auto& format = (*textFormatList)[Resource::ResourceService::kControl];
    Window::MeasuredText measured(format.get(), text());
    // The text starts at h, after the icon, and ends before the toggles, which take 2h - 6. With a
    // width of 200 and an h of 24 that leaves 134; a narrow row gives 0 instead of a negative
    // width.
    measured.trimAt(std::max(0.0f, w - 3 * h + 6), format.getTrimmingSign());
    // Centres the text on a whole pixel: a height of 15.3 counts as 16, and in a row of 24 the
    // offset is 4.
    const float offset = std::floor((h - std::ceil(measured.height)) / 2);
    const bool disabled = !show_->checked;
    measured.draw(drawing(), brush(disabled ? "TextDisable" : "Text"), h, offset);
    // Painted after the row, whose fill has just covered the toggles.
    show_->procPaint();
    if (lock_->visible) lock_->procPaint();
}

void ObjectButtonControl::selectWithWatch(const std::shared_ptr<Edit::Object>& object) {
    // Only a selection that selectObject reports with true starts the watch for Ctrl being
    // released; procKeyRelease is this row's answer to it.
    if (edit().selectObject(object, true)) mouse().watchKeyRelease(this, VK_CONTROL);
}

void ObjectButtonControl::procLButtonDown(int32_t x, int32_t y) {
    mouse().beginCapture(x, y, mouse().currentCursor());
    if (!object_) return;
    Edit::Scene& scene = *edit().currentScene;
    // A plain click moves the focus and selects. With Ctrl there are three cases: if nothing is
    // selected yet, the focused object is selected before the clicked one, so focus on A and
    // Ctrl-click on B takes both; a selected object is dropped from the selection; an unselected
    // one is selected.
    if (!controlDown()) {
        edit().setFocusObject(object_);
        selectWithWatch(object_);
    } else if (scene.selection.objects.empty() && scene.focus) {
        selectWithWatch(scene.focus);
        selectWithWatch(object_);
    } else if (object_->selected) {
        scene.unselectObject(object_);
        // unselectObject is called on the scene directly, and the listeners are told here.
        if (auto* events = System::Singleton<Event::EventService>::instance()) events->selectionChanged.notify();
    } else {
        selectWithWatch(object_);
    }
    // The whole list, because the click can change the highlight of other rows.
    owner_.list().repaint();
}

void ObjectButtonControl::procKeyRelease() { edit().toggleSelectObject(this); }

void ObjectButtonControl::procCaptureEnd() {
    repaint();
}

void ObjectButtonControl::procRButtonDown(int32_t, int32_t) {
    if (!object_) return;
    // The row is selected first so that the menu applies to it. Ctrl with an existing selection
    // leaves that selection as it is.
    if (!controlDown() || edit().currentScene->selection.objects.empty()) selectWithWatch(object_);
    owner_.openContextMenu();
}

void ObjectButtonControl::procMouseHover() {
    if (!object_ || object_->effects.empty()) return;
    const Edit::Scene& scene = *edit().currentScene;
    const std::wstring layer =
        EditLayerHeaderControl::displayName(*scene.getLayerObjectList(object_->layer).layer, object_->layer);
    // Shows the layer and the first effect's own name, even when the object has a name and the row
    // displays that instead.
    Window::ToolTips::showAtCursor(layer + L" : " + object_->effects.front()->getDisplayName(), -1);
}

// ---- ObjectListComponent

ObjectListComponent::ObjectListComponent()
    : ToolWindow(L"オブジェクトリスト", "object.list", Window::defaultLayout(System::Table::ToolWindow::ObjectList)) {
    // Ties each setting to a field of filter, with 1 as its default. loadUser runs before the
    // first rebuildRows, so the first rows already follow the stored choice.
    config_.add("DisplayVideoObject", &filter.video, 1)
        .add("DisplayAudioObject", &filter.audio, 1)
        .add("DisplayControlObject", &filter.control, 1)
        .add("DisplayFilterObject", &filter.filter, 1)
        .add("DisplayMediaObject", &filter.media, 1);
    config_.loadUser();
    list_ = std::make_unique<Control::ListItemControl>(body(), headerHeight());
    // Registered after list_ exists, since the handlers use it without a test. Frame, scene and
    // object changes can alter which rows there are; selection and focus only alter how they look.
    if (Event::EventService* events = eventService()) {
        events->cursorFrameChanged.add(eventOwner(), [this](int) { rebuildRows(); });
        events->sceneChanged.add(eventOwner(), [this](int) { rebuildRows(); });
        events->objectChanged.add(eventOwner(), [this](std::shared_ptr<Edit::Object>) { rebuildRows(); });
        events->selectionChanged.add(eventOwner(), [this] { list_->repaint(); });
        events->focusObjectChanged.add(eventOwner(), [this](std::shared_ptr<Edit::Object>) { list_->repaint(); });
    }
    procMove();
    rebuildRows();
}

ObjectListComponent::~ObjectListComponent() { list_.reset(); }

void ObjectListComponent::layoutContent() {
    // A move can come before the constructor has made the list.
    if (!list_) return;
    list_->setLayoutSpec(0, headerHeight(), 0, 0);
    list_->procMove();
}

std::vector<std::shared_ptr<Edit::Object>> ObjectListComponent::gather() const {
    std::vector<std::shared_ptr<Edit::Object>> found;
    auto* service = System::Singleton<Edit::EditService>::instance();
    if (!service || !service->currentScene) return found;
    const Edit::Scene& scene = *service->currentScene;
    for (int32_t layer = 0; layer <= scene.lastLayer; ++layer) {
        const auto& object = scene.getLayerObjectList(layer).getObjectAtFrame(scene.cursorFrame);
        // Skipping objects without effects is what allows front() below.
        if (!object || object->effects.empty()) continue;
        const Effect::EffectBase& first = *object->effects.front();
        const uint8_t kind = kindOf(first), media = mediaOf(first);
        // An object has to pass two tests, one for its kind and one for its media. A kind outside
        // these three gives 0 and is never listed.
        const int32_t wanted = kind == Effect::kKindInput     ? filter.media
                               : kind == Effect::kKindControl ? filter.control
                               : kind == Effect::kKindFilter  ? filter.filter
                                                              : 0;
        if (!wanted) continue;
        // Media that is both picture and sound counts as video, so it stays listed with the audio
        // switch off. An audio input with media on and audio off passes the first test and fails
        // this one.
        const bool video = media == Effect::kMediaVideo || media == Effect::kMediaBoth;
        if (!(video ? filter.video : filter.audio)) continue;
        found.push_back(object);
    }
    return found;
}

std::vector<ObjectButtonControl*> ObjectListComponent::rows() const {
    std::vector<ObjectButtonControl*> result;
    // The cast relies on rebuildRows adding nothing but ObjectButtonControl to the list.
    for (const auto& item : list_->items()) result.push_back(static_cast<ObjectButtonControl*>(item.get()));
    return result;
}

void ObjectListComponent::rebuildRows() {
    // A hidden window gets an empty list, so its rows go and release their objects.
    auto objects = isHidden() ? std::vector<std::shared_ptr<Edit::Object>>{} : gather();
    auto current = rows();
    const bool sameCount = current.size() == objects.size();
    if (sameCount) {
        // Rows are reused in place when the count matches, which keeps their controls. With three
        // rows and three objects, each row just takes the object at its index.
        for (size_t i = 0; i < objects.size(); ++i) current[i]->setObject(objects[i]);
    } else {
        // The pointers in current are dead after this; rows() is the way to the new rows.
        list_->clearItems();
        for (auto& object : objects) list_->addItem(std::make_unique<ObjectButtonControl>(*this, *list_, object));
    }
    list_->sortItems();
    // Comes before the comparison below, since a row's visible rectangle is part of its look.
    list_->procMove();
    if (!sameCount || isHidden()) {
        list_->repaint();
        return;
    }
    // The same number of rows fill the same area: an edit of one object (a typed character of
    // its text) redraws its row only, as each row draws far slower than it is checked.
    for (ObjectButtonControl* row : rows())
        if (row->changedSincePaint()) row->repaint();
}

void ObjectListComponent::buildContextMenu(Window::PopupMenu& menu) {
    Window::MenuBase options(menu, L"オプション");
    // Run after each switch, so the rows follow a changed filter at once.
    auto rebuild = [this] { rebuildRows(); };
    toggleItem(options, L"メディアオブジェクトを表示する", &filter.media, rebuild);
    toggleItem(options, L"フィルタオブジェクトを表示する", &filter.filter, rebuild);
    toggleItem(options, L"制御オブジェクトを表示する", &filter.control, rebuild);
    options.insertSeparator();
    toggleItem(options, L"映像(画像)系のオブジェクトを表示する", &filter.video, rebuild);
    toggleItem(options, L"音声系のオブジェクトを表示する", &filter.audio, rebuild);
    WindowClient::buildContextMenu(menu);
}

void ObjectListComponent::openContextMenu() {
    Edit::EditService& service = edit();
    const Edit::Scene& scene = *service.currentScene;
    Window::PopupMenu menu;
    if (scene.selection.objects.empty()) {
        Window::MenuItem paste = menu.insertItem(L"貼り付け", [] { Edit::EditCommand::pasteObject(); });
        // Paste stays in the menu but is greyed while nothing has been copied.
        if (service.copiedObjects.empty()) EnableMenuItem(paste.menu, paste.id, MF_BYCOMMAND | MF_GRAYED);
    } else {
        Window::BaseMenu data;
        service.appendObjectEditMenu(data);
        appendData(menu, data);
        menu.insertSeparator();
        // Offered only for two or more selected objects when the selection controls layers. It
        // brings its own separator, so the group items below are set off either way.
        if (scene.selection.controlsLayers && scene.selection.objects.size() >= 2) {
            menu.insertItem(L"対象レイヤー範囲を調整", [] {
                System::Singleton<Edit::EditService>::instance()->adjustTargetLayerRange();
            });
            menu.insertSeparator();
        }
        Window::BaseMenu group;
        service.appendObjectGroupMenu(group);
        appendData(menu, group);
    }
    menu.insertSeparator();
    // The options are added here for both ways in, a right click on a row and the window's own
    // context menu.
    buildContextMenu(menu);
    menu.show();
}

void ObjectListComponent::procContextMenu(int32_t, int32_t) { openContextMenu(); }

Window::WindowClient* ObjectListComponent::recreateClient() {
    config_.save();  // the new one starts from the settings this one holds
    // This object is not used after the call, which is why the settings are saved before it and
    // the result comes from the singleton.
    System::Singleton<ObjectListComponent>::recreateInstance();
    return System::Singleton<ObjectListComponent>::instance();
}

}  // namespace Component
