/*
 * Fills the Edit menu and carries out its commands on the current scene. createMenu appends items
 * and submenus in display order; an item pairs an action with an optional test that tells whether
 * it is enabled. The helpers at the top serve both: they look up the edit service, its scene and
 * the timeline at the moment of the call, so the menu keeps no pointer to a project that may be
 * replaced. Object commands pass on to Edit::EditCommand, while the image copy and the focus steps
 * are worked out here.
 */
#include "ui/tools/menus/EditMenu.h"

#include <algorithm>

#include "core/Clipboard.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "plugin/CommonPluginService.h"
#include "project/EditCommand.h"
#include "project/EditCommandFrame.h"
#include "project/EditService.h"
#include "project/LayerObjectList.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "render/RenderService.h"
#include "ui/setting/EffectTextSettingComponent.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "window/Shortcut.h"

namespace Menu {
namespace {

using Edit::EditCommand::ObjectPtr;

Edit::EditService* edit() { return System::Singleton<Edit::EditService>::instance(); }
// Null while there is no edit service or no current scene. A non-null result also proves that
// edit() is non-null, which is why code behind this test uses edit() unchecked.
Edit::Scene* scene() {
    auto* service = edit();
    return service ? service->currentScene.get() : nullptr;
}
Component::EditComponent* timeline() { return System::Singleton<Component::EditComponent>::instance(); }

// Without a scene the list is empty, so the tests built on it answer false. It is collected anew
// on each call; commands that need it twice, such as the rename, keep it in a local.
std::vector<ObjectPtr> targets() { return scene() ? Edit::EditCommand::targetObjects() : std::vector<ObjectPtr>{}; }
bool hasTargets() { return !targets().empty(); }
// Stops at the first object that passes. With no targets the answer is false, so an item using it
// needs no separate hasTargets test.
bool anyTarget(const std::function<bool(const Edit::Object&)>& test) {
    for (const auto& object : targets())
        if (test(*object)) return true;
    return false;
}
// Both ends must be set, and a negative frame counts as unset: a start of 120 with an end of -1 is
// no range yet, while 0 to 0 is one.
bool hasRange() {
    Edit::Scene* s = scene();
    return s && s->frameRangeStart >= 0 && s->frameRangeEnd >= 0;
}
int32_t cursor() { return scene() ? scene()->cursorFrame : 0; }
int32_t lastFrame() { return scene() ? scene()->lastFrame : 0; }
void setCursor(int32_t frame) {
    if (scene()) edit()->setCursorFrame(frame);
}
size_t selectedCount() { return scene() ? scene()->selection.objects.size() : 0; }

// An action that runs only while the scene exists (shortcuts come before any project).
std::function<void()> guarded(std::function<void()> action) {
    // The scene is tested when the action runs, not when the menu is built, because a scene may
    // come or go in between. The closure owns the action.
    return [action = std::move(action)] {
        if (scene()) action();
    };
}

// Runs a custom move by the text of one of the four "CustomMoveFrame" settings.
std::function<void()> customMove(std::wstring Edit::EditService::Settings::*text, int32_t direction) {
    // Holds a pointer to the settings member instead of its text, so the text is read at each run
    // and a changed setting takes effect without rebuilding the menu.
    return guarded([text, direction] { edit()->parseFrameText(edit()->settings().*text, direction); });
}

// With nothing selected the focused object decides: it must lie on layer 0 or above and belong to
// a group. Otherwise each selected object must be grouped, so two grouped objects and an ungrouped
// one give false.
bool canUngroup() {
    Edit::Scene* s = scene();
    if (!s) return false;
    if (s->selection.objects.empty()) return s->focus && s->focus->layer >= 0 && s->focus->group;
    for (const auto& object : s->selection.objects)
        if (!object->group) return false;
    return true;
}

// A section point of a target object lies on the cursor (the object's start is no point the
// delete command removes).
bool canDeleteMidpoint() {
    const int32_t f = cursor();
    return anyTarget([f](const Edit::Object& o) {
        // Sections are offsets from the object's start: with a start of 100 and a section at 30,
        // the cursor must be on frame 130.
        for (int32_t s : o.sections)
            if (o.start + s == f) return true;
        return false;
    });
}

void setFrameRange(int32_t start, int32_t end) {
    // Does nothing unless both the timeline and a scene exist. Passing -1 for both ends clears the
    // range, in line with hasRange, which reads negative frames as unset.
    if (auto* window = timeline(); window && scene()) window->setFrameSelectRange(start, end);
}

}  // namespace

// Requests a single rendering and leaves the conversion and the hand-over to the callback. The
// scene's id and cursor frame are read here, so a later cursor move doesn't change which frame is
// asked for. The callback captures plain values and so depends on nothing from this call's stack.
// The menu uses this function without guarded because it tests the scene itself.
void EditMenu::copyFrameImage(bool withAlpha) {
    auto* render = System::Singleton<Render::RenderService>::instance();
    Edit::Scene* s = scene();
    if (!render || !s) return;
    const uint32_t format = withAlpha ? System::Clipboard::kFormatBgra : System::Clipboard::kFormatBgrx;
    render->videoWorker.requestRenderingFrame(
        Render::RenderTaskType::OneShot, s->id, s->cursorFrame,
        [format, withAlpha](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            std::shared_ptr<Media::ImageBuffer> frame = buffer.convertToImageBuffer(format, withAlpha);
            if (!frame) return;
            auto copy = std::make_unique<System::OwnedClipboardImage>();
            // Copies all rows as one block. The size comes from the pitch, the distance from one
            // row to the next, and not from the width, so padding is kept and the same pitch
            // describes the copy: a pitch of 5760 and 1080 rows give 6,220,800 elements. The
            // size_t widens the first factor before the multiplication.
            copy->pixels.assign(frame->row(0), frame->row(0) + size_t(frame->pitch) * frame->height);
            // The description points into copy->pixels, so that vector must not be resized from
            // here on. Moving the unique_ptr below leaves the pointer valid, since the object
            // itself stays in place.
            copy->image = {int(frame->width), int(frame->height), int(frame->pitch), format, copy->pixels.data()};
            // Posted: this thread holds the model lock shared, which the user-interface thread
            // may be waiting for. The user-interface side frees the copy; a failed post frees it here.
            Event::EventService::postClipboardImage(std::move(copy));
        });
}

// Visits each layer at most once and takes the first object that covers the cursor. When the
// focused object covers it too, the search begins on the layer after it: with 3 layers and the
// focus on layer 1 the order is 2, 0, 1. The focus's own layer thus comes last, and repeated calls
// cycle through the objects under the cursor.
void EditMenu::focusObjectAtCursor() {
    Edit::Scene* s = scene();
    if (!s) return;
    // At least one layer is counted even when lastLayer is negative, which keeps the modulo in the
    // loop from dividing by zero.
    const int32_t f = s->cursorFrame, layers = std::max(s->lastLayer, 0) + 1;
    const auto& focus = s->focus;
    int32_t first = (focus && focus->layer >= 0 && focus->start <= f && f <= focus->end) ? focus->layer + 1 : 0;
    for (int32_t i = 0; i < layers; ++i) {
        const int32_t layer = (first + i) % layers;
        if (layer >= s->layerCount()) continue;
        ObjectPtr found = s->getLayerObjectList(layer).lowerBoundObject(f);
        // The object returned may begin only after the cursor; the layer then has nothing under
        // the cursor and is passed over.
        if (!found || found->start > f) continue;
        // When the round comes back to the object already focused, the focus isn't set again.
        if (found != focus) edit()->setFocusObject(found);
        return;
    }
}

// Steps along the focused object's own layer and takes the cursor to the start of the object
// found. At either end of the layer nothing is found, and focus and cursor both stay. Only the
// sign of the direction counts: above 0 means next, anything else previous.
void EditMenu::focusNextObject(int32_t direction) {
    Edit::Scene* s = scene();
    if (!s || !s->focus || s->focus->layer < 0) return;
    const Edit::LayerObjectList& list = s->getLayerObjectList(s->focus->layer);
    ObjectPtr found;
    if (direction > 0) {
        // Searching from the frame after the focused object's end keeps that object out of the
        // result: for an end of 199 the search starts at 200.
        found = list.lowerBoundObject(s->focus->end + 1);
    } else {
        // The previous object is the entry just before the returned index. Index 0 means there is
        // none and must be caught first, because subtracting 1 from the unsigned index would wrap.
        size_t position = list.upperBound(s->focus->start - 1);
        if (position > 0 && position <= list.objects.size()) found = list.objects[position - 1];
    }
    if (!found) return;
    edit()->setFocusObject(found);
    edit()->setCursorFrame(found->start);
}

// The jumps to the ends of the selected range fall back to frame 0 and to the last frame when no
// complete range is set, so they work without one. Each custom setting appears twice, with
// direction 1 for forward and -1 for back.
void EditMenu::addMoveMenu() {
    using S = Edit::EditService::Settings;
    Window::WindowMenu& move = addSubMenu(menu_, L"移動");
    addItems(move, {
        {L"次のフレームに移動", 0x27, guarded([] { setCursor(cursor() + 1); })},
        {L"前のフレームに移動", 0x25, guarded([] { setCursor(cursor() - 1); })},
        {L"次のセクションに移動", 0x28, guarded([] { Edit::EditCommand::moveCursorNextSection(); })},
        {L"前のセクションに移動", 0x26, guarded([] { Edit::EditCommand::moveCursorPrevSection(); })},
        {L"先頭のフレームに移動", 0x24, guarded([] { setCursor(0); })},
        {L"最後のフレームに移動", 0x23, guarded([] { setCursor(lastFrame()); })},
        {L"選択開始フレームに移動", 0, guarded([] { setCursor(hasRange() ? scene()->frameRangeStart : 0); })},
        {L"選択終了フレームに移動", 0, guarded([] { setCursor(hasRange() ? scene()->frameRangeEnd : lastFrame()); })},
        {},
        {L"カスタムフレーム次移動A", 0x22, customMove(&S::customMoveFrameA, 1)},
        {L"カスタムフレーム前移動A", 0x21, customMove(&S::customMoveFrameA, -1)},
        {L"カスタムフレーム次移動B", 0, customMove(&S::customMoveFrameB, 1)},
        {L"カスタムフレーム前移動B", 0, customMove(&S::customMoveFrameB, -1)},
        {L"カスタムフレーム次移動C", 0, customMove(&S::customMoveFrameC, 1)},
        {L"カスタムフレーム前移動C", 0, customMove(&S::customMoveFrameC, -1)},
        {L"カスタムフレーム次移動D", 0, customMove(&S::customMoveFrameD, 1)},
        {L"カスタムフレーム前移動D", 0, customMove(&S::customMoveFrameD, -1)},
        {},
        {L"指定時間に移動", 0, guarded([] { Edit::EditCommand::moveCursorToTime(); })},
    });
}

// Adds no submenu when the plug-ins offer no entries. A name with a group before a backslash goes
// into a submenu of that group, made at its first use and shared by later entries; other names go
// straight into the plug-in submenu.
void EditMenu::addPluginMenu() {
    auto* plugins = System::Singleton<Plugin::CommonPluginService>::instance();
    if (!plugins || plugins->editMenus().empty()) return;
    Window::WindowMenu& top = addSubMenu(menu_, L"プラグイン");
    std::vector<std::pair<std::wstring, Window::WindowMenu*>> groups;
    const auto& entries = plugins->editMenus();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::wstring& name = entries[i].name;
        Window::WindowMenu* into = &top;
        std::wstring label = name;
        size_t slash = name.find(L'\\');
        // A backslash in first or last place would leave an empty group or label, so such a name
        // is shown whole. Only the first backslash divides: A\B\C becomes group A with the label
        // B\C.
        if (slash != std::wstring::npos && slash != 0 && slash != name.size() - 1) {
            std::wstring group = name.substr(0, slash);
            label = name.substr(slash + 1);
            into = nullptr;
            for (auto& [text, sub] : groups)
                if (text == group) into = sub;
            if (!into) {
                // The k-th group goes to position k of the submenu (at the end when it is shorter).
                into = &addSubMenu(top, group);
                // The new group was appended, so it stands at index last. If three plain entries
                // came before the first group, last is 3 and k is 1, and the group moves up to
                // index 1.
                int k = int(groups.size()) + 1, last = GetMenuItemCount(top.handle()) - 1;
                if (k < last) {
                    HMENU handle = into->handle();
                    // RemoveMenu detaches the submenu without destroying it, so the same handle
                    // can be inserted again; DeleteMenu would destroy it.
                    RemoveMenu(top.handle(), UINT(last), MF_BYPOSITION);
                    InsertMenuW(top.handle(), UINT(k), MF_BYPOSITION | MF_POPUP, UINT_PTR(handle), group.c_str());
                }
                groups.emplace_back(group, into);
            }
        }
        // The callback gets the entry's index in editMenus(), not its place in the menu, so
        // grouping and moving don't affect it.
        Window::MenuItem item = into->insertItem(label, [i] {
            if (auto* service = System::Singleton<Plugin::CommonPluginService>::instance()) service->editMenuCallback(int(i));
        });
        // The shortcut's name holds the full entry name with its group, which keeps equal labels
        // in different groups apart.
        if (auto* table = System::Singleton<Window::Shortcut>::instance())
            table->registerShortcut(Window::dialogText(menu_.caption()) + L":" + name, 0, nullptr, item.menu, item.id);
    }
}

// The order of the calls is the order on screen. Several actions repeat their enabling test,
// because that test governs only the item's state while the action can also be started by a
// shortcut.
void EditMenu::createMenu() {
    using namespace Edit::EditCommand;
    addMoveMenu();
    menu_.insertSeparator();
    addItems(menu_, {
        {L"オブジェクトを切り取り", 0x4058, guarded([] { cutObject(false); }), hasTargets},
        {L"オブジェクトをコピー", 0x4043, guarded([] { copyObject(); }), hasTargets},
        {L"オブジェクトを貼り付け", 0x4056, guarded([] {
             if (!edit()->copiedObjects.empty()) pasteObject();
         }),
         [] { return edit() && !edit()->copiedObjects.empty(); }},
        {L"オブジェクトを削除", 0x2E, guarded([] { deleteObject(); }), hasTargets},
        {L"オブジェクトを複製", 0x4044, guarded([] { duplicateObject(); }), hasTargets},
        {L"オブジェクトを分割", 0x53, guarded([] { splitObject(cursor()); }),
         [] {
             const int32_t f = cursor();
             // The cursor must lie past the start, since a split there would leave nothing on the
             // left. An object from 100 to 199 can be split at 101 to 199.
             return anyTarget([f](const Edit::Object& o) { return o.start < f && f <= o.end; });
         }},
        {},
        {L"オブジェクトを左側に詰める", 0, guarded([] { removeObjectLeftGap(); }), hasTargets},
        {L"オブジェクトを切り取りして詰める", 0x6058, guarded([] { cutObject(true); }), hasTargets},
        {L"オブジェクトを切り出し", 0x4054, guarded([] {
             if (hasRange()) trimObject();
         }),
         [] { return hasTargets() && hasRange(); }},
        {L"オブジェクトの長さを変更", 0, guarded([] {
             if (hasTargets()) changeObjectLength();
         }),
         hasTargets},
        {L"オブジェクト名を変更", 0x71, guarded([] {
             auto list = targets();
             // Runs for exactly one target; with several, nothing is renamed.
             if (list.size() == 1) renameObject(list.front());
         }),
         hasTargets},
        {L"オブジェクトの表示・非表示", 0, guarded([] {
             auto list = targets();
             if (list.empty() || list.front()->effects.empty()) return;
             // The first target's first effect decides for all: if it is disabled, every target is
             // enabled, otherwise every target is disabled. A mixed set therefore ends up in one
             // state.
             setEnableObject(list, list.front()->effects[0]->disable != 0);
         }),
         hasTargets},
        {},
        {L"選択範囲を切り取り", 0, guarded([] {
             if (hasRange()) cutSelectRange(false);
         }),
         hasRange},
        {L"選択範囲を切り取りして詰める", 0x202E, guarded([] {
             if (hasRange()) cutSelectRange(true);
         }),
         hasRange},
        {},
        {L"クリップボードにイメージをコピー", 0, [] { copyFrameImage(false); }},
        {L"クリップボードにイメージをコピー(背景透過)", 0, [] { copyFrameImage(true); }},
        {},
        {L"オブジェクトの中間点を追加", 0x50, guarded([] { createSection(cursor()); }),
         [] {
             const int32_t f = cursor();
             return anyTarget([f](const Edit::Object& o) { return o.canAddSectionAtFrame(f); });
         }},
        {L"オブジェクトの中間点を削除", 0, guarded([] {
             if (canDeleteMidpoint()) deleteSection(cursor());
         }),
         canDeleteMidpoint},
        {},
        {L"オブジェクトのグループ化", 0x4047, guarded([] {
             if (selectedCount() >= 2) setGroup();
         }),
         [] { return selectedCount() >= 2; }},
        {L"オブジェクトのグループ解除", 0x6047, guarded([] {
             if (canUngroup()) clearGroup();
         }),
         canUngroup},
        {},
    });

    Window::WindowMenu& range = addSubMenu(menu_, L"フレーム範囲選択");
    addItems(range, {
        {L"現在のフレームを選択開始フレームにする", 0xDB, guarded([] { setFrameRange(cursor(), -1); })},
        {L"現在のフレームを選択終了フレームにする", 0xDD, guarded([] { setFrameRange(-1, cursor()); })},
        {L"フレーム範囲選択を解除", 0, guarded([] { setFrameRange(-1, -1); }), hasRange},
    });
    // Turns a member function of the timeline's object area into a menu action. The timeline is
    // looked up at each run, and without one the action does nothing.
    auto objectArea = [](void (Component::EditLayerObjectControl::*select)()) {
        return guarded([select] {
            if (auto* window = timeline()) (window->objectArea().*select)();
        });
    };
    Window::WindowMenu& multiple = addSubMenu(menu_, L"オブジェクト複数選択");
    addItems(multiple, {
        {L"全てのオブジェクトを選択", 0, objectArea(&Component::EditLayerObjectControl::selectAllObject)},
        {L"現在のフレーム以降に開始するオブジェクトを選択", 0,
         objectArea(&Component::EditLayerObjectControl::selectObjectAfterFrame)},
        {L"現在のフレーム以前に終了するオブジェクトを選択", 0,
         objectArea(&Component::EditLayerObjectControl::selectObjectBeforeFrame)},
    });
    auto twoSelected = [] { return selectedCount() >= 2; };
    auto align = [](std::function<void()> command) {
        return guarded([command] {
            if (selectedCount() >= 2) command();
        });
    };
    Window::WindowMenu& alignment = addSubMenu(menu_, L"オブジェクト整列");
    addItems(alignment, {
        {L"オブジェクトの開始点を揃える", 0, align([] { alignObjectStart(); }), twoSelected},
        {L"オブジェクトの終了点を揃える", 0, align([] { alignObjectEnd(); }), twoSelected},
        {L"オブジェクトの開始終了点を揃える", 0, align([] { alignObjectStartEnd(); }), twoSelected},
        {},
        {L"オブジェクトを詰めて開始位置を揃える", 0, align([] { moveAlignObjectStart(); }), twoSelected},
        {L"オブジェクトを詰めて終了位置を揃える", 0, align([] { moveAlignObjectEnd(); }), twoSelected},
        {},
        {L"オブジェクトを均等配置", 0, align([] { changeObjectSpaceEvenly(); }), twoSelected},
    });
    menu_.insertSeparator();
    addItems(menu_, {
        {L"現在のフレームのオブジェクトを選択", 0x09, [] { focusObjectAtCursor(); }},
        {L"次のオブジェクトを選択", 0xBE, [] { focusNextObject(1); }},
        {L"前のオブジェクトを選択", 0xBC, [] { focusNextObject(-1); }},
        {},
    });

    auto hasFocus = [] { return scene() && scene()->focus != nullptr; };
    // The focus can be read directly here because guarded has already made sure of the scene.
    auto media = [](std::function<void()> command) {
        return guarded([command] {
            if (scene()->focus) command();
        });
    };
    Window::WindowMenu& mediaMenu = addSubMenu(menu_, L"メディア操作");
    addItems(mediaMenu, {
        {L"メディアを上に移動", 0x68, media([] { moveObjectMedia(0, -1); }), hasFocus},
        {L"メディアを下に移動", 0x62, media([] { moveObjectMedia(0, 1); }), hasFocus},
        {L"メディアを左に移動", 0x64, media([] { moveObjectMedia(-1, 0); }), hasFocus},
        {L"メディアを右に移動", 0x66, media([] { moveObjectMedia(1, 0); }), hasFocus},
        {L"メディアを拡大", 0x6B, media([] { zoomObjectMedia(1); }), hasFocus},
        {L"メディアを縮小", 0x6D, media([] { zoomObjectMedia(-1); }), hasFocus},
        {L"メディアを左回転", 0x6F, media([] { rotateObjectMedia(-1); }), hasFocus},
        {L"メディアを右回転", 0x6A, media([] { rotateObjectMedia(1); }), hasFocus},
        {},
        {L"テキストを編集", 0x4045, guarded([] { editObjectText(); }),
         [] {
             // Exactly one target is needed, and it must have a text item to edit.
             auto list = targets();
             return list.size() == 1 && Component::EffectTextSettingComponent::getTextItem(list.front());
         }},
    });
    addPluginMenu();
    menu_.insertSeparator();
    // The history's position counts steps already undone. With 5 steps, position 0 allows only
    // undo, 2 allows both, and 5 allows only redo.
    auto undo = [] { return System::Singleton<Undo::UndoService>::instance(); };
    addItems(menu_, {
        {L"元に戻す", 0x405A, guarded([undo] {
             if (undo()) undo()->undo();
         }),
         [undo] { return undo() && undo()->history() && undo()->history()->position < undo()->history()->steps.size(); }},
        {L"やり直し", 0x605A, guarded([undo] {
             if (undo()) undo()->redo();
         }),
         [undo] { return undo() && undo()->history() && undo()->history()->position > 0; }},
        {},
        {L"キャッシュを破棄", 0x74, guarded([] { clearCache(); })},
    });
}

}  // namespace Menu
