/*
 * Shows the project's scenes as rows and turns clicks, drags, keys, menus and dropped files into
 * calls on the edit service. The rows hold no state of their own that must survive: the
 * sceneChanged event and a change of visibility throw them all away and build them again from the
 * project. Their order lives in the scenes' displayOrder, which a drag writes directly. Since a
 * scene command can trigger that rebuild, a row finishes its own work first and issues the command
 * last.
 */
#include "ui/tools/SceneListComponent.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "core/BaseMenu.h"
#include "core/FileName.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectService.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "window/Shortcut.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"
#include "window/DefaultPlacement.h"

namespace Component {

namespace {

constexpr size_t kIconFilm = 14;

// Dereferences the instance unchecked, so it is for paths where the service must exist;
// rebuildRows asks the singleton itself and copes with null.
Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }

// Two crossing strokes in coordinates relative to the icon. The shape is static, so the address
// given to addIconButton stays valid while the program runs.
const Media::IconShape& plusIcon() {
    static const Media::IconShape shape{
        {}, {}, {{{0.5f, 0.28f}, {0.5f, 0.72f}, 0.1f}, {{0.28f, 0.5f}, {0.72f, 0.5f}, 0.1f}}};
    return shape;
}

const Media::IconShape& minusIcon() {
    static const Media::IconShape shape{{}, {}, {{{0.28f, 0.5f}, {0.72f, 0.5f}, 0.1f}}};
    return shape;
}

// Lower case lets the comparisons below match "A.SCENE" as well as "a.scene".
std::wstring lowerExtension(const std::wstring& path) {
    std::wstring ext = System::FileName::getExtension(path);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return wchar_t(std::towlower(c)); });
    return ext;
}

}  // namespace

// ---- SceneButtonControl

SceneButtonControl::SceneButtonControl(SceneListComponent& owner, Control::ListItemControl& list,
                                       std::shared_ptr<Edit::Scene> scene)
    : ButtonControl(list.rows(), 0, 0, 0, Setting::listItemHeight.get() + 2), ListItemBase(list, *this),
      owner_(owner), scene_(std::move(scene)) {
    acceptsRightButton = true;
}

// The list sorts and exchanges rows through this key. It is the scene's own field, so a reorder
// changes the project itself and survives a rebuild of the rows.
int32_t SceneButtonControl::orderKey() { return scene_->displayOrder; }
void SceneButtonControl::setOrderKey(int32_t key) { scene_->displayOrder = key; }
// The scene with id 0 is the root and keeps its place.
bool SceneButtonControl::canMove() { return scene_->id != 0; }

void SceneButtonControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    // h leaves out the 2 pixels the constructor adds to the row: with an item height of 28 the row
    // is 30 high and the strip fills 28 to 30.
    const float w = float(fullRect().w), h = float(Setting::listItemHeight.get());
    // The first match wins, so the current scene keeps its selected look even while its menu is
    // open or the mouse is over it.
    const char* body = scene_ == edit().currentScene ? "ButtonBodySelect"
                       : menuOpen_                   ? "ButtonBodyPress"
                       : !enabled                    ? "ButtonBodyDisable"
                       : pressed                     ? "ButtonBodyPress"
                       : hovered                     ? "ButtonBodyHover"
                                                     : "ButtonBody";
    drawing().fillRect(brush(body), 0, 0, w, h);
    // The strip's colour is translucent: laid on the background, not on the row's last picture.
    drawing().fillRect(brush("Background"), 0, h, w, 2);
    drawing().fillRect(brush("Grouping"), 0, h, w, 2);
    if (ID2D1Bitmap* icon = bitmaps().bitmap(kIconFilm)) drawing().drawBitmap(icon, 3, 3, h - 6, h - 6);
    auto& format = (*textFormatList)[Resource::ResourceService::kControl];
    Window::MeasuredText measured(format.get(), scene_->name);
    // The text starts at x = h, right of the square icon, which leaves w - h for it. The max keeps
    // a very narrow window from giving a negative width.
    measured.trimAt(std::max(0.0f, w - h), format.getTrimmingSign());
    measured.draw(drawing(), brush(enabled ? "Text" : "TextDisable"), h,
                  std::floor((h - std::ceil(measured.height)) / 2));
}

void SceneButtonControl::procLButtonDown(int32_t x, int32_t y) {
    pressed = true;
    // Both flags describe one press only; procLButtonUp reads them to tell a click from a drag.
    dragged_ = keyPressed_ = false;
    if (canMove()) {
        pressTop_ = fullRect().y;
        mouse().beginCapture(x, y, Window::WindowMouseService::Cursor::System32652);
    } else {
        mouse().beginCapture(x, y, Window::WindowMouseService::Cursor::No);
    }
    repaint();
}

// dy is added to the top noted at the press, so it counts from the press and not from the previous
// call. One call is enough to stop the release from acting as a click, even when no row changed
// place.
void SceneButtonControl::procMouseDrag(int32_t, int32_t dy) {
    dragged_ = true;
    dragging = true;
    // Exchanging two display orders is one model change and leaves the project modified, so
    // closing the project asks to save the new order.
    Edit::UpdateSection section(edit());
    // dragItem may call setOrderKey on this row. Comparing the order before and after marks the
    // project modified only when the row really moved.
    const int32_t before = scene_->displayOrder;
    dragItem(0, pressTop_ + dy);
    if (scene_->displayOrder != before)
        if (auto* undo = System::Singleton<Undo::UndoService>::instance()) undo->setModified(true);
    section.close();
}

void SceneButtonControl::procLButtonUp(int32_t, int32_t) {
    pressed = false;
    dragging = false;
    repaint();
    if (dragged_ || keyPressed_) return;
    const int32_t id = scene_->id;
    edit().updateScene(id);  // may rebuild the rows: nothing of this row is used after it
}

// Handles keys while the row is pressed. Returns true when a scene command was run, false to leave
// the key to others.
bool SceneButtonControl::procDragKey(UINT key) {
    auto* shortcut = System::Singleton<Window::Shortcut>::instance();
    const int32_t code = shortcut ? shortcut->getKeyCommand(key) : 0;
    // Copied now because the command may destroy this row.
    const int32_t id = scene_->id;
    // The switch only picks the command, so all five share the clean-up that has to come before
    // the call.
    void (Edit::EditService::*command)(int32_t) = nullptr;
    switch (code) {
    case VK_DELETE: command = &Edit::EditService::deleteScene; break;
    case VK_F2: command = &Edit::EditService::renameScene; break;
    case Window::Shortcut::kCtrl | 'C': command = &Edit::EditService::copyScene; break;
    case Window::Shortcut::kCtrl | 'D': command = &Edit::EditService::duplicateScene; break;
    case Window::Shortcut::kCtrl | 'V': command = &Edit::EditService::pasteScene; break;
    default:
        // The arrow keys have consecutive codes from VK_LEFT to VK_DOWN. They are not consumed
        // here, but the release after one no longer selects the scene.
        if (key >= VK_LEFT && key <= VK_DOWN) keyPressed_ = true;
        return false;
    }
    // The press, the capture and the cursor are all put back before the command, as the row may
    // not exist afterwards.
    pressed = false;
    dragging = false;
    mouse().cancelCapture();
    mouse().setCursor(mouse().defaultCursor());
    mouse().updateWindowCursor();
    (edit().*command)(id);  // may rebuild the rows
    return true;
}

// Leaves dragged_ and keyPressed_ alone; the next press clears them.
void SceneButtonControl::procCaptureEnd() {
    pressed = false;
    dragging = false;
    repaint();
}

void SceneButtonControl::procRButtonDown(int32_t, int32_t) {
    menuOpen_ = true;
    repaint();
    Window::BaseMenu data;
    // The service describes the scene's items as plain data, which the loop turns into a real
    // popup menu. An item is greyed only after insertion, when its menu and id are known.
    edit().appendSceneMenu(scene_, data, scene_->id);
    Window::PopupMenu menu;
    for (const auto& item : data.items()) {
        if (item.separator()) {
            menu.insertSeparator();
            continue;
        }
        Window::MenuItem added = menu.insertItem(item.label, item.command);
        if (item.greyed) EnableMenuItem(added.menu, added.id, MF_BYCOMMAND | MF_GRAYED);
    }
    menu.insertSeparator();
    // Names the base class on purpose: the list's own override would also put its item for a new
    // scene into the row's menu.
    owner_.WindowClient::buildContextMenu(menu);
    menu.show([this] {
        menuOpen_ = false;
        repaint();
    });
}

void SceneButtonControl::procMouseHover() {
    Window::ToolTips::showAtCursor(scene_->getInformationText(), -1);
}

// ---- SceneListComponent

SceneListComponent::SceneListComponent()
    : ToolWindow(L"シーンリスト", "scene.list", Window::defaultLayout(System::Table::ToolWindow::SceneList)) {
    list_ = std::make_unique<Control::ListItemControl>(body(), headerHeight());
    acceptsFiles = true;
    // Without a visible header there are no title buttons, and plus_ and minus_ stay null.
    if (header().visible) {
        plus_ = &header().addIconButton(&plusIcon());
        plus_->clickFunction = [this](Control::ButtonControl&) { createScene(); };
        minus_ = &header().addIconButton(&minusIcon());
        minus_->clickFunction = [this](Control::ButtonControl&) { deleteCurrentScene(); };
    }
    if (Event::EventService* events = eventService())
        events->sceneChanged.add(eventOwner(), [this](int) { rebuildRows(); });
    procMove();
    rebuildRows();
}

SceneListComponent::~SceneListComponent() { list_.reset(); }

void SceneListComponent::layoutContent() {
    // list_ is null until the constructor creates it and again once the destructor has reset it.
    if (!list_) return;
    list_->setLayoutSpec(0, headerHeight(), 0, 0);
    list_->procMove();
}

std::vector<SceneButtonControl*> SceneListComponent::rows() const {
    std::vector<SceneButtonControl*> result;
    // The cast holds because rebuildRows is the one place here that adds items, and it adds only
    // scene rows.
    for (const auto& item : list_->items()) result.push_back(static_cast<SceneButtonControl*>(item.get()));
    return result;
}

// Destroys every row, so pointers obtained from rows() are invalid afterwards. A hidden window
// gets no rows; visibilityChanged fills it when it is shown again.
void SceneListComponent::rebuildRows() {
    list_->clearItems();
    auto* service = System::Singleton<Edit::EditService>::instance();
    if (service && !isHidden()) {
        // The scenes in id order; the list's stable sort keeps that order among equal orders.
        for (const auto& [id, scene] : service->project.scenes)
            list_->addItem(std::make_unique<SceneButtonControl>(*this, *list_, scene));
    }
    // Ids 0, 1 and 2 with display orders 0, 5 and 3 end up as 0, 2, 1.
    list_->sortItems();
    list_->procMove();
    list_->repaint();
}

void SceneListComponent::createScene() { edit().createNewScene(-1); }

void SceneListComponent::deleteCurrentScene() {
    Edit::EditService& service = edit();
    // The root scene cannot be deleted; the cursor shows the refusal.
    if (!service.currentScene || service.currentScene->id == 0) {
        mouse().setCursor(Window::WindowMouseService::Cursor::No);
        mouse().updateWindowCursor();
        return;
    }
    service.deleteScene(service.currentScene->id);
}

void SceneListComponent::buildContextMenu(Window::PopupMenu& menu) {
    menu.insertItem(L"シーンを新規作成", [this] { createScene(); });
    menu.insertSeparator();
    WindowClient::buildContextMenu(menu);
}

void SceneListComponent::procContextMenu(int32_t, int32_t) {
    Window::PopupMenu menu;
    buildContextMenu(menu);
    menu.show();
}

bool SceneListComponent::acceptsFile(const std::wstring& path) {
    const std::wstring ext = lowerExtension(path);
    if (ext == L"scene" || ext == L"tbo") return true;
    // Comes before the effect query, so a text file is refused even if an effect could read it.
    if (ext == L"txt") return false;
    auto* effects = System::Singleton<Effect::EffectService>::instance();
    return effects && effects->isInputFile(path);
}

// Turns y into a distance from the top of the scrolled content, then subtracts row heights until
// it goes negative. With rows of 30 and no scroll, 65 leaves 35, 5 and then -25: the third row.
int32_t SceneListComponent::sceneAt(int32_t y) const {
    int32_t remaining = y - (list_->fullRect().y - rect().y) + list_->scroll();
    for (const auto& item : list_->items()) {
        remaining -= item->control.fullRect().h;
        if (remaining < 0) return static_cast<SceneButtonControl&>(*item).scene()->id;
    }
    return -1;
}

bool SceneListComponent::procFileDragOver(int32_t, int32_t, Window::DropRecord& record) {
    // Only the first file counts, here and in the drop.
    if (record.files.empty() || !acceptsFile(record.files.front())) return false;
    POINT at{record.x, record.y + GetSystemMetrics(SM_CYCURSOR)};
    Window::ToolTips::show(at, L"シーンを作成", -1);
    return true;
}

bool SceneListComponent::procFileDrop(int32_t, int32_t y, Window::DropRecord& record) {
    Window::ToolTips::hide();
    if (record.files.empty()) return false;
    const std::wstring path = record.files.front();
    // -1 when the drop is below the last row. A tbo file ignores the target.
    const int32_t target = sceneAt(y);
    const std::wstring ext = lowerExtension(path);
    if (ext == L"scene") return edit().loadScene(path, target);
    if (ext == L"tbo") return edit().createSceneFromTboFile(path);
    if (ext == L"txt") return false;
    return Edit::EditCommand::createObjectFromFile(path, target);
}

void SceneListComponent::procFileDragLeave() { Window::ToolTips::hide(); }

Window::WindowClient* SceneListComponent::recreateClient() {
    System::Singleton<SceneListComponent>::recreateInstance();
    // Fetched again because recreateInstance replaces the window, so this must not be returned.
    return System::Singleton<SceneListComponent>::instance();
}

}  // namespace Component
