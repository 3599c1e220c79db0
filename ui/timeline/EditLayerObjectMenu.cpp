// The context menus of the timeline's object area (the layer menu with nothing selected, the
// object menu otherwise), its selection commands and the files dropped on it.
#include <algorithm>

#include "core/BaseMenu.h"
#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "plugin/CommonPluginService.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "ui/tools/MenuBuilder.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

// The registered-effect lists the add-object submenus offer.
constexpr int32_t kListMediaObject = 200, kListFilterEffect = 201, kListFilterObject = 202;

Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
// The high bit is set while the key is held. The low bit carries the toggle state, so it is masked
// out.
bool keyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Only ever greys. An item passed with true is left as inserted, so this cannot bring a greyed
// item back.
void enable(const Window::MenuItem& item, bool enabled) {
    if (!enabled) EnableMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_GRAYED);
}

// Works by position, which also reaches an entry that opens a submenu. Call it right after the
// entry is added, because anything appended in between would be greyed instead.
void greyLastItem(Window::MenuBase& menu) {
    EnableMenuItem(menu.handle(), UINT(GetMenuItemCount(menu.handle()) - 1), MF_BYPOSITION | MF_GRAYED);
}

// The items of a menu given as data, appended to a system menu.
void appendData(Window::MenuBase& menu, const Window::BaseMenu& data) {
    for (const auto& item : data.items()) {
        if (item.separator()) {
            menu.insertSeparator();
            continue;
        }
        enable(menu.insertItem(item.label, item.command), !item.greyed);
    }
}

// Lower-cased extension without the dot: "a.tar.GZ" gives "gz". A dot that belongs to a folder
// does not count, so "C:\dir.v2\file" gives an empty string, as does a name without a dot.
std::wstring lowerExtension(const std::wstring& path) {
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
    std::wstring ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return wchar_t(towlower(c)); });
    return ext;
}

// Alias files pass without asking the effect service. Everything else needs the service and is
// refused when there is none.
bool acceptedFile(const std::wstring& path) {
    if (lowerExtension(path) == L"object") return true;
    auto* effects = System::Singleton<Effect::EffectService>::instance();
    return effects && effects->isInputFile(path);
}

// The general plug-ins' layer or object commands, when they registered any.
void insertPluginMenu(Window::MenuBase& menu, bool layer) {
    auto* plugins = System::Singleton<Plugin::CommonPluginService>::instance();
    // Leaving before the submenu is created keeps an empty plug-in entry out of the menu.
    if (!plugins || (layer ? plugins->layerMenus() : plugins->objectMenus()).empty()) return;
    Window::MenuBase sub(menu, L"プラグイン");
    const auto& entries = layer ? plugins->layerMenus() : plugins->objectMenus();
    for (size_t i = 0; i < entries.size(); ++i)
        sub.insertItem(entries[i].name, [layer, i] {
            // The item holds only its index and looks the service up again when chosen, so the
            // index has to match the order of the list read here.
            if (auto* service = System::Singleton<Plugin::CommonPluginService>::instance())
                layer ? service->layerMenuCallback(int(i)) : service->objectMenuCallback(int(i));
        });
}

}  // namespace

// Applies the click first and builds the menu from the state that results. An empty selection
// gives the layer menu, anything else the object menu.
void EditLayerObjectControl::buildMenu(Window::PopupMenu& menu, int32_t x, int32_t y) {
    Edit::EditService& service = edit();
    Edit::Scene& sc = scene();
    // With rows 20 high, y = 50 and first layer 3, this gives 2 + 3 = 5, cut to 3 if the scene has
    // 4 layers. The inner max keeps the upper bound from dropping below 0, which std::clamp does
    // not allow.
    const int32_t t = std::clamp(y / rowHeight_ + owner_.firstLayer(), 0, std::max(0, sc.layerCount() - 1));
    const bool ctrl = keyDown(VK_CONTROL);
    // Holding Ctrl skips the hit test, so the object under the pointer is not clicked. R is then
    // null, which greys renaming and the section items and leaves out audio separation.
    const std::shared_ptr<Edit::Object> R = ctrl ? nullptr : hitTestObject(x, y);
    const int32_t j = R ? hitTestSection(*R, x) : -1;
    const int32_t w = snapPointerFrame(owner_.frameAtX(x));
    // Splitting and adding a section use f, which the setting can tie to the cursor frame. Pasting
    // and inserting frames use w, the snapped pointer position.
    const int32_t f = service.settings().addSectionSplitByCursorFrame ? sc.cursorFrame : w;
    if (R) {
        // Has to run before the selection is read below, since those checks decide which menu is
        // built and what is enabled.
        service.clickObject(this, R, service.settings().clickLayerObjectSelectGroup != 0);
    } else if (service.setCurrentLayer(t)) {
        owner_.repaintParts(false, true, false, false, -1);
    }
    drawDropMarker(w);
    // A focused object counts as a target only while it has a layer of 0 or more.
    const bool hasTarget = !sc.selection.objects.empty() || (sc.focus && sc.focus->layer >= 0);
    const bool hasRange = sc.frameRangeStart >= 0 && sc.frameRangeEnd >= 0;
    const bool clipboard = !service.copiedObjects.empty();
    using namespace Edit::EditCommand;
    if (sc.selection.objects.empty()) {
        {
            // The braces end each submenu object's lifetime before the next item is appended to
            // the parent.
            Window::MenuBase media(menu, L"メディアオブジェクトを追加");
            Menu::insertObjectMenu(media, t, w, kListMediaObject);
        }
        {
            Window::MenuBase filters(menu, L"フィルタオブジェクトを追加");
            Menu::insertObjectMenu(filters, t, w, kListFilterObject);
        }
        menu.insertSeparator();
        {
            Window::MenuBase effects(menu, L"フィルタ効果を追加");
            Menu::insertObjectMenu(effects, t, w, kListFilterEffect);
        }
        menu.insertSeparator();
        // Frame and layer are captured by value because buildMenu has already returned when the
        // menu is shown.
        enable(menu.insertItem(L"貼り付け", [t, w] { pasteObject(t, w); }), clipboard);
        menu.insertItem(L"空のフレームを挿入", [w] { insertNullFrame(w); });
        menu.insertSeparator();
        enable(menu.insertItem(L"選択範囲を切り取り", [] { cutSelectRange(false); }), hasRange);
        enable(menu.insertItem(L"選択範囲を切り取りして詰める", [] { cutSelectRange(true); }), hasRange);
        menu.insertSeparator();
        {
            Window::MenuBase select(menu, L"オブジェクト選択");
            select.insertItem(L"全てのオブジェクトを選択", [this] { selectAllObject(); });
            select.insertItem(L"現在のフレーム以降に開始するオブジェクトを選択", [this] { selectObjectAfterFrame(); });
            select.insertItem(L"現在のフレーム以前に終了するオブジェクトを選択", [this] { selectObjectBeforeFrame(); });
        }
        // The selection submenu is usable only when the menu was opened with Ctrl held. This must
        // stay ahead of the plug-in menu, which may append another entry.
        if (!ctrl) greyLastItem(menu);
        insertPluginMenu(menu, true);
        menu.insertSeparator();
        owner_.buildContextMenu(menu);
        return;
    }
    enable(menu.insertItem(L"切り取り", [] { cutObject(false); }), hasTarget);
    enable(menu.insertItem(L"コピー", [] { copyObject(); }), hasTarget);
    enable(menu.insertItem(L"貼り付け", [t, w] { pasteObject(t, w); }), clipboard);
    enable(menu.insertItem(L"削除", [] { deleteObject(); }), hasTarget);
    enable(menu.insertItem(L"複製", [] { duplicateObject(); }), hasTarget);
    // The first frame is excluded because a split there would leave nothing on the left. An object
    // on frames 10 to 19 can be split at 11 through 19, but not at 10 or 20.
    const bool splittable = sc.anyTargetObject([f](const Edit::Object& o) { return o.start < f && f <= o.end; });
    enable(menu.insertItem(L"分割", [f] { splitObject(f); }), splittable);
    menu.insertSeparator();
    enable(menu.insertItem(L"左側に詰める", [] { removeObjectLeftGap(); }), hasTarget);
    enable(menu.insertItem(L"切り取りして詰める", [] { cutObject(true); }), hasTarget);
    enable(menu.insertItem(L"切り出し", [] { trimObject(); }), hasTarget && hasRange);
    enable(menu.insertItem(L"長さを変更", [] { changeObjectLength(); }), hasTarget);
    menu.insertSeparator();
    {
        Window::MenuBase align(menu, L"整列");
        // Capturing the shared pointer keeps the object alive as long as the item's handler
        // exists. It is null when the menu was opened with Ctrl.
        align.insertItem(L"オブジェクトの開始点を揃える", [R] { alignObjectStart(R); });
        align.insertItem(L"オブジェクトの終了点を揃える", [R] { alignObjectEnd(R); });
        align.insertItem(L"オブジェクトの開始終了点を揃える", [R] { alignObjectStartEnd(R); });
        align.insertSeparator();
        align.insertItem(L"オブジェクトを詰めて開始位置を揃える", [R] { moveAlignObjectStart(R); });
        align.insertItem(L"オブジェクトを詰めて終了位置を揃える", [R] { moveAlignObjectEnd(R); });
        align.insertSeparator();
        align.insertItem(L"オブジェクトを均等配置", [] { changeObjectSpaceEvenly(); });
    }
    // Greys the whole alignment submenu when fewer than two objects are selected, so it has to
    // follow that block directly.
    if (sc.selection.objects.size() < 2) greyLastItem(menu);
    menu.insertSeparator();
    if (R && canSeparateAudioObject()) enable(menu.insertItem(L"音声を分離", [] { separateAudioObject(); }), hasTarget);
    enable(menu.insertItem(L"オブジェクト名を変更", [R] { renameObject(R); }), R != nullptr);
    insertPluginMenu(menu, false);
    menu.insertSeparator();
    if (sc.selection.controlsLayers && sc.selection.objects.size() >= 2) {
        menu.insertItem(L"対象レイヤー範囲を調整", [] { edit().adjustTargetLayerRange(); });
        menu.insertSeparator();
    }
    // R is tested first, so the later conditions never dereference null. Unlike splitting, the
    // range test lets the object's first frame through and leaves the final word to
    // canAddSectionAtFrame.
    enable(menu.insertItem(L"中間点を追加", [R, f] { createSection(R, f); }),
           R && R->start <= f && f <= R->end && R->canAddSectionAtFrame(f));
    // With two stored sections, j = 1 and j = 2 can be deleted. Index 0 and the -1 used when no
    // object was hit stay greyed.
    enable(menu.insertItem(L"中間点を削除", [R, j] { deleteSection(R, j); }),
           R && j >= 1 && j <= int32_t(R->sections.size()));
    menu.insertSeparator();
    // The service fills a plain data menu, which is then copied into the system menu.
    Window::BaseMenu group;
    service.appendObjectGroupMenu(group);
    appendData(menu, group);
    menu.insertSeparator();
    enable(menu.insertItem(L"エイリアスを作成", [] { saveSelectObjectAlias(); }), hasTarget);
}

void EditLayerObjectControl::procContextMenu(int32_t x, int32_t y) {
    Window::PopupMenu menu;
    buildMenu(menu, x, y);
    menu.show([this] { restoreOverlay(); });
}

// ---- Selection commands

void EditLayerObjectControl::selectAllObject() {
    Edit::Scene& sc = scene();
    // lastLayer is itself a valid index, hence the inclusive bound.
    for (int32_t layer = 0; layer <= sc.lastLayer; ++layer)
        for (const auto& o : sc.getLayerObjectList(layer).objects) addToSelection(o);
    if (sc.selection.objects.empty()) return;
    // These commands are offered while Ctrl is held, so this control asks to be told when the key
    // is released.
    System::Singleton<Window::WindowMouseService>::instance()->watchKeyRelease(this, VK_CONTROL);
    if (Event::EventService* e = eventService()) e->selectionChanged.notify();
}

// Adds to the current selection by start frame. With the cursor at 50, an object on 50 to 80 is
// added, but one on 40 to 60 is not.
void EditLayerObjectControl::selectObjectAfterFrame() {
    Edit::Scene& sc = scene();
    for (int32_t layer = 0; layer <= sc.lastLayer; ++layer)
        for (const auto& o : sc.getLayerObjectList(layer).objects)
            if (o->start >= sc.cursorFrame) addToSelection(o);
    if (sc.selection.objects.empty()) return;
    System::Singleton<Window::WindowMouseService>::instance()->watchKeyRelease(this, VK_CONTROL);
    if (Event::EventService* e = eventService()) e->selectionChanged.notify();
}

// The mirror case, judged by end frame. With the cursor at 50, an object on 20 to 50 is added and
// one on 40 to 60 is not.
void EditLayerObjectControl::selectObjectBeforeFrame() {
    Edit::Scene& sc = scene();
    for (int32_t layer = 0; layer <= sc.lastLayer; ++layer)
        for (const auto& o : sc.getLayerObjectList(layer).objects)
            if (o->end <= sc.cursorFrame) addToSelection(o);
    if (sc.selection.objects.empty()) return;
    System::Singleton<Window::WindowMouseService>::instance()->watchKeyRelease(this, VK_CONTROL);
    if (Event::EventService* e = eventService()) e->selectionChanged.notify();
}

// ---- Dropped files

bool EditLayerObjectControl::procFileDragOver(int32_t x, int32_t, Window::DropRecord& record) {
    // Only the first file decides whether the drag is accepted. dropFiles checks each file again.
    if (record.files.empty() || !acceptedFile(record.files.front())) return false;
    drawDropMarker(snapPointerFrame(owner_.frameAtX(x)));
    POINT p;
    GetCursorPos(&p);
    // Moves the tip down by the cursor's height so that the pointer does not cover it.
    p.y += GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(p, L"レイヤーに追加", -1);
    return true;
}

void EditLayerObjectControl::procFileDragLeave() {
    restoreOverlay();
    Window::ToolTips::hide();
}

bool EditLayerObjectControl::procFileDrop(int32_t x, int32_t y, Window::DropRecord& record) {
    // The tip and marker are cleared before the files are handled, so they are gone even when
    // dropFiles stops early.
    Window::ToolTips::hide();
    restoreOverlay();
    return dropFiles(x, y, record.files);
}

// Stops with false at the first unsupported file. Files handled before it are not taken back.
bool EditLayerObjectControl::dropFiles(int32_t x, int32_t y, const std::vector<std::wstring>& files) {
    const int32_t frame = snapPointerFrame(owner_.frameAtX(x));
    int32_t layer = std::max(0, y / rowHeight_ + owner_.firstLayer());
    auto* effects = System::Singleton<Effect::EffectService>::instance();
    // One video file dropped on an empty scene first gives the scene its size and rates.
    Edit::EditService& service = *System::Singleton<Edit::EditService>::instance();
    const Edit::Scene& sc = scene();
    // A one-frame object at the start of layer 0 could leave both counters below 1, so that
    // layer's list is checked as well.
    if (service.settings().adjustSceneByDropFile && files.size() == 1 && sc.lastFrame < 1 && sc.lastLayer < 1 &&
        sc.getLayerObjectList(0).objects.empty())
        service.updateSceneSetting(files.front());
    for (const std::wstring& path : files) {
        if (lowerExtension(path) == L"object") {
            // Each file takes the next layer at the same frame: three files dropped on layer 2
            // land on 2, 3 and 4.
            Edit::EditCommand::loadObjectAlias(path, layer++, frame);
            continue;
        }
        // Without the effect service the name stays empty, which ends in the same error as an
        // unknown file type.
        const std::wstring name = effects ? effects->getInputEffectName(path) : std::wstring();
        if (name.empty()) {
            Dialog::postError(L"このファイルには対応していません");
            return false;
        }
        Edit::EditCommand::ObjectPtr dropped;
        // The callback holds references to path and dropped, and the audio separation below reads
        // dropped, so it has to run before createObject returns.
        Edit::EditCommand::createObject(name, layer++, frame, [&path, &dropped](const Edit::EditCommand::ObjectPtr& object,
                                                                              Edit::UpdateSection& section) {
            // Stored before the effects check, so an object without effects is still passed on to
            // the audio separation.
            dropped = object;
            if (object->effects.empty()) return;
            Effect::ItemEvent event;
            event.type = Effect::ItemEvent::kFileDropped;
            event.path = path;
            // Points at the callback's own argument, so the first effect may use it only during
            // onItemEvent.
            event.section = &section;
            event.object = object;
            event.effect = object->effects.front();
            object->effects.front()->onItemEvent(event);
        });
        // The dropped file's own object, whatever else is selected.
        if (owner_.options.separateVideoAudio) Edit::EditCommand::separateAudioObject(dropped);
    }
    return true;
}

}  // namespace Component
