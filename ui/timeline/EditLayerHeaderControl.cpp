/*
 * Draws the column of layer rows at the side of the timeline and turns mouse, wheel and key input
 * on them into layer commands. The hovered row is the shared state: moves and presses set it, and
 * clicks, drags, keys, the tooltip and the context menu act on it, with -1 meaning no row. A press
 * makes the row current and starts a capture; the release then toggles hiding or selects objects,
 * unless a drag has moved the layer instead. Renaming, inserting, deleting and bulk hiding each
 * run in a command section with their own undo records. The first visible layer, the row count and
 * the presets come from the owning window.
 */
#include "ui/timeline/EditLayerHeaderControl.h"

#include <algorithm>
#include <cstdio>

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "media/ResourceService.h"
#include "core/WindowMouseService.h"
#include "project/EditCommand.h"
#include "project/EditCommandFrame.h"
#include "project/EditService.h"
#include "project/Layer.h"
#include "project/Object.h"
#include "project/ObjectUndo.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "ui/tools/LayerSettingComponent.h"
#include "window/DialogItems.h"
#include "window/DialogTemplate.h"
#include "window/Shortcut.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

using Edit::EditCommand::CommandSection;
// Change flags shared by the command sections that rename, insert, delete and show or hide layers.
constexpr uint32_t kLayerFlags = Edit::EditCommand::kObjectLists | Edit::EditCommand::kObjectChanged |
                                 Edit::EditCommand::kLayerChanged | Edit::EditCommand::kTimeControl;

Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
// Looked up at each call, so a change of the current scene is followed; a current scene must
// exist.
Edit::Scene& scene() { return *edit().currentScene; }
Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }
bool keyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

EditLayerHeaderControl::EditLayerHeaderControl(EditComponent& owner, Window::WindowControl& parent, int32_t width)
    : WindowControlRenderTarget(parent, 0, 0, width, 0), owner_(owner) {
    acceptsRightButton = true;
    acceptsWheel = true;
    acceptsContextMenu = true;
    hoverChanged = [this](int32_t layer) { owner_.repaintLayerRow(layer); };
    if (Event::EventService* e = eventService())
        e->layerChanged.add(eventOwner(), [this] { repaint(); });
}

// Dropping the callback first keeps a late hover change from reaching the owner during
// destruction.
EditLayerHeaderControl::~EditLayerHeaderControl() { hoverChanged = nullptr; }

// A layer's own name wins. Otherwise the index, which counts from 0, is shown from 1: index 0
// gives "Layer 1", with the word translated when translation is active.
std::wstring EditLayerHeaderControl::displayName(const Edit::Layer& layer, int32_t index) {
    if (!layer.name.empty()) return layer.name;
    static const std::wstring word = L"Layer";
    const auto* translate = System::Singleton<Translate::TranslateService>::instance();
    const std::wstring& shown = Translate::active && translate ? translate->name().translate(word) : word;
    return shown + L" " + std::to_wstring(index + 1);
}

void EditLayerHeaderControl::setLayerHeight(int32_t height) {
    // At least 1, because layerAt divides by the row height.
    rowHeight_ = std::max(1, height);
    const float line = Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kLayerObject].getHeight();
    // Centres the text line: a row of 24 with a line height of 16 gives an offset of 4.
    textOffset_ = int32_t((float(rowHeight_) - line) / 2);
}

// With rows of 24 and first layer 3, y = 50 gives 50 / 24 + 3 = 5. The result is not limited to
// existing rows, and a y far enough above the control can make it negative, so callers test for
// that.
int32_t EditLayerHeaderControl::layerAt(int32_t y) const { return y / rowHeight_ + owner_.firstLayer(); }

// Returns true only when the row changed. The old row is cleared and reported first, so both rows
// get repainted.
bool EditLayerHeaderControl::setHoverLayer(int32_t layer) {
    if (layer == hover_) return false;
    clearHover();
    hover_ = layer;
    if (hoverChanged) hoverChanged(layer);
    return true;
}

void EditLayerHeaderControl::clearHover() {
    if (hover_ < 0) return;
    // Reset before the callback, so the repaint it causes already draws the row without its
    // highlight.
    const int32_t old = std::exchange(hover_, -1);
    if (hoverChanged) hoverChanged(old);
}

void EditLayerHeaderControl::procPaint() {
    // Must come before the drawing: paintRow dereferences the layer record of each visible row,
    // including rows past the last layer in use.
    owner_.ensureLayerRecords();
    DrawScope scope(*this);
    if (!scope) return;
    for (int32_t i = 0; i < owner_.visibleLayers(); ++i) paintRow(owner_.firstLayer() + i);
}

void EditLayerHeaderControl::paintLayer(int32_t layer) {
    // Filters out -1 and rows below the view before a draw scope is opened; paintRow rejects those
    // scrolled off the top.
    if (layer < 0 || layer >= owner_.firstLayer() + owner_.visibleLayers()) return;
    DrawScope scope(*this);
    if (scope) paintRow(layer);
}

void EditLayerHeaderControl::paintRow(int32_t n) {
    if (n < owner_.firstLayer() || n >= owner_.firstLayer() + owner_.visibleLayers()) return;
    const Edit::Scene& s = scene();
    const Edit::Layer& layer = *s.getLayerObjectList(n).layer;
    const float w = float(fullRect().w), h = float(rowHeight_);
    Media::RenderTarget& d = drawing();
    // Drawing up to popClip uses coordinates relative to this row. Layer 5 with first layer 3 and
    // rows of 24 is placed at y = 48.
    d.pushClip(0, float((n - owner_.firstLayer()) * rowHeight_), w, h);
    // Hover wins over the current layer, and that over the hidden look. A hidden row under the
    // mouse still shows its state through the disabled text colour.
    const char* body = n == hover_ ? "LayerHover" : n == s.cursorLayer ? "LayerSelect" : layer.hide ? "LayerDisable" : "LayerHeader";
    d.fillRect(brush(body), 0, 0, w, h);
    owner_.texts.draw(d, Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kLayerObject].get(),
                      displayName(layer, n), brush(layer.hide ? "TextDisable" : "Text"), 4, float(textOffset_), w - 4,
                      h - float(textOffset_));
    if (layer.lock)
        if (ID2D1Bitmap* lock = bitmaps().bitmap(8)) {
            // A row of 24 gives a 12 by 12 icon, 6 below the row's top and 1 short of the right
            // edge.
            const int32_t half = rowHeight_ / 2, quarter = rowHeight_ / 4;
            d.drawBitmap(lock, w - float(half) - 1, float(half - quarter), float(half), float(2 * quarter));
        }
    d.drawRect(brush("Border"), 0, 0, w, h + 1, 2.0f);
    d.popClip();
}

void EditLayerHeaderControl::makeCurrent(int32_t layer) {
    // A change of the current layer alters two rows, the old and the new, so all headers are
    // repainted; otherwise this row is enough.
    if (edit().setCurrentLayer(layer)) owner_.repaintParts(false, true, false, false, -1);
    else paintLayer(layer);
}

void EditLayerHeaderControl::procMouseMove(int32_t x, int32_t y) {
    owner_.noteMouse(*this, x, y);
    if (setHoverLayer(layerAt(y))) trackMouseEvent();
}

void EditLayerHeaderControl::procLButtonDown(int32_t, int32_t y) {
    // Set again on the press, as the row fixed here is what the release, drag and key handlers act
    // on.
    setHoverLayer(layerAt(y));
    if (hover_ < 0) return;
    mouse().beginCapture(0, 0, Window::WindowMouseService::Cursor::Arrow);
    makeCurrent(hover_);
}

void EditLayerHeaderControl::procLButtonUp(int32_t, int32_t) {
    // A finished drag must not also count as a click, which would hide the layer just moved.
    if (hover_ < 0 || mouse().dragStarted()) return;
    if (!keyDown(VK_CONTROL)) {
        // Works on the current layer, which the press has set to this row.
        Edit::EditCommand::toggleLayerHide();
        return;
    }
    Edit::Scene& s = scene();
    for (const auto& object : s.getLayerObjectList(hover_).objects) edit().selectObject(object, false);
    if (s.selection.objects.empty()) return;
    // Letting go of Ctrl later calls procKeyRelease, which hands over to the edit service.
    mouse().watchKeyRelease(this, VK_CONTROL);
    if (Event::EventService* e = eventService()) e->selectionChanged.notify();
}

void EditLayerHeaderControl::procMouseDrag(int32_t, int32_t y) {
    const int32_t target = layerAt(y);
    if (hover_ < 0 || target == hover_) return;
    Edit::Scene& s = scene();
    Undo::UndoService& undo = *System::Singleton<Undo::UndoService>::instance();
    Edit::UpdateSection section(edit());
    section.objectLists = 1;
    if (!dragging_) {
        // One undo step for the whole drag: begun here, committed when the capture ends.
        dragging_ = true;
        undo.begin(section);
        // The undo step has to outlast this section: later drag moves open sections of their own,
        // and procCaptureEnd commits.
        section.undoBegun = 0;
        auto item = std::make_unique<Edit::LayerUndoMove>(s.getLayerObjectList(hover_).layer);
        // Taken before the first moveLayer, so undo returns the layer to where the drag began, not
        // to an intermediate row.
        item->storeBefore();
        undo.push(std::move(item));
    }
    // The hovered row follows the layer: after a move from 2 to 4, the next drag event compares
    // its target with 4. A refused move leaves it unchanged.
    if (s.moveLayer(hover_, target)) hover_ = target;
    // Closed before the repaints, since painting calls ensureLayerRecords, which may open an
    // update section itself.
    section.close();
    repaint();
    owner_.refreshDisplay(-1);
}

// Ends a press, dragged or not. After a drag it commits the open undo step and only then sends the
// change events, once for the whole drag.
void EditLayerHeaderControl::procCaptureEnd() {
    if (dragging_) {
        dragging_ = false;
        System::Singleton<Undo::UndoService>::instance()->commit();
        if (Event::EventService* e = eventService()) {
            e->objectChanged.notify(nullptr);
            e->layerChanged.notify();
        }
    }
    paintLayer(hover_);
}

// Handles keys pressed while the button is held. They are refused during a drag, whose undo step
// is still open. Deleting clears the hovered row, so the following button release does nothing.
bool EditLayerHeaderControl::procDragKey(UINT key) {
    if (hover_ < 0 || dragging_) return false;
    auto* shortcut = System::Singleton<Window::Shortcut>::instance();
    const int32_t command = shortcut ? shortcut->getKeyCommand(key) : int32_t(key);
    if (command == VK_DELETE) {
        deleteLayer(hover_);
        return true;
    }
    if (command == VK_F2) {
        renameLayer(hover_);
        return true;
    }
    return false;
}

void EditLayerHeaderControl::procKeyRelease() { edit().toggleSelectObject(this); }

// Passes a right press on to the object area. The receiver is switched first, so the rest of the
// capture goes there too; the point is converted through window coordinates: with the header at x
// = 0 and the area at x = 80, x = 10 becomes -70.
void EditLayerHeaderControl::procRButtonDown(int32_t x, int32_t y) {
    if (mouse().captureReceiver() != this) return;
    EditLayerObjectControl& area = owner_.objectArea();
    mouse().setCaptureReceiver(&area);
    area.procRButtonDown(x + fullRect().x - area.fullRect().x, y + fullRect().y - area.fullRect().y);
}

void EditLayerHeaderControl::procMouseLeave() { clearHover(); }

void EditLayerHeaderControl::procMouseWheel(int32_t, int32_t, int32_t delta) {
    // Scrolls one layer per event. With a range of 100 and 20 visible rows the first layer stops
    // at 80; the inner max keeps the upper bound from falling below 0, which std::clamp does not
    // allow.
    const int32_t layer = std::clamp(owner_.firstLayer() + (delta > 0 ? -1 : 1), 0,
                                     std::max(0, owner_.layerRange() - owner_.visibleLayers()));
    owner_.setDisplayPosition(layer, owner_.firstFrame());
}

// The lock and show items act on the current layer, while the rename, insert and delete items use
// n, so the caller must make n current first.
void EditLayerHeaderControl::buildMenu(Window::PopupMenu& menu, int32_t n) {
    const Edit::Layer& layer = *scene().getLayerObjectList(n).layer;
    auto check = [](const Window::MenuItem& item, bool on) {
        if (on) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    };
    check(menu.insertItem(L"レイヤーのロック", [] { Edit::EditCommand::toggleLayerLock(); }), layer.lock);
    check(menu.insertItem(L"レイヤーの表示", [] { Edit::EditCommand::toggleLayerHide(); }), !layer.hide);
    menu.insertItem(L"レイヤーを設定", [] {
        if (auto* window = System::Singleton<LayerSettingComponent>::instance()) window->openForCursorLayer();
    });
    menu.insertItem(L"レイヤー名を変更", [this, n] { renameLayer(n); });
    menu.insertItem(L"他のレイヤーを表示/非表示", [this, n] { toggleOtherLayers(n); });
    menu.insertSeparator();
    menu.insertItem(L"レイヤーを挿入", [this, n] { insertLayer(n); });
    menu.insertItem(L"レイヤーを削除", [this, n] { deleteLayer(n); });
    menu.insertSeparator();
    Window::MenuBase heights(menu, L"レイヤーの表示");
    for (const auto& preset : owner_.presets()) {
        const int32_t height = preset.height;
        check(heights.insertItem(preset.label, [this, height] { owner_.setLayerHeight(height); }),
              height == owner_.layerHeight());
    }
    if (owner_.presets().empty())
        EnableMenuItem(menu.handle(), UINT(GetMenuItemCount(menu.handle()) - 1), MF_BYPOSITION | MF_GRAYED);
    menu.insertSeparator();
    // Calls the base version directly, so the window's option menu is not added here.
    owner_.Window::WindowClient::buildContextMenu(menu);
}

void EditLayerHeaderControl::procContextMenu(int32_t, int32_t) {
    if (hover_ < 0) return;
    // Copied because the hovered row may be cleared while the menu is open.
    const int32_t layer = hover_;
    makeCurrent(layer);
    Window::PopupMenu menu;
    buildMenu(menu, layer);
    menu.show();
}

void EditLayerHeaderControl::procMouseHover() {
    if (hover_ < 0) return;
    const Edit::Layer& layer = *scene().getLayerObjectList(hover_).layer;
    wchar_t text[256];
    std::swprintf(text, 256, L"\n%ls: %d  %ls: %d\n%ls: %3.1f  %ls: %3.1f", L"X", layer.x, L"Y", layer.y, L"音量",
                  double(layer.volume), L"左右", double(layer.balance));
    Window::ToolTips::showAtCursor(displayName(layer, hover_) + text, -1);
}

void EditLayerHeaderControl::renameLayer(int32_t n) {
    Edit::Scene& s = scene();
    if (n < 0 || n >= s.layerCount()) return;
    // The shared pointer keeps the layer alive while the dialog is open.
    const std::shared_ptr<Edit::Layer> layer = s.layerAt(n).layer;
    Dialog::DialogTemplate dialog(L"レイヤー名を変更");
    Dialog::DialogItemText* field = dialog.addNameText(layer->name, false);
    if (!dialog.create()) return;
    // Opened only after the dialog is accepted, so cancelling leaves no undo step. The old name is
    // recorded before it is overwritten.
    CommandSection section(kLayerFlags);
    section.undo.pushLayerUpdate(layer);
    layer->name = field->text;
    section.close();
}

void EditLayerHeaderControl::insertLayer(int32_t n) {
    CommandSection section(kLayerFlags);
    std::shared_ptr<Edit::Layer> layer = section.scene->insertLayer(n);
    auto item = std::make_unique<Edit::LayerUndoCreateDelete>(layer);
    item->before = -1;  // it did not exist
    section.undo.push(std::move(item));
    section.close();
}

void EditLayerHeaderControl::deleteLayer(int32_t n) {
    Edit::Scene& s = scene();
    if (n < 0 || n >= s.layerCount()) return;
    // Done before the section opens, because it triggers a repaint and the row will no longer
    // stand for this layer.
    clearHover();
    CommandSection section(kLayerFlags);
    Edit::LayerObjectList& record = s.layerAt(n);
    for (const auto& object : record.objects) {
        // Selected objects leave the selection before they go, so it holds none of the deleted
        // ones.
        if (object->selected) s.unselectObject(object);
        section.undo.pushObjectDelete(object);
    }
    record.needsPurge = 1;
    auto item = std::make_unique<Edit::LayerUndoCreateDelete>(record.layer);
    // Stored while the layer still has its place; record refers into the scene's list and must not
    // be used after deleteLayer.
    item->storeBefore();
    section.undo.push(std::move(item));
    s.deleteLayer(n);
    section.close();
}

// If some layer is hidden, n included, all are shown; otherwise all but n are hidden. With four
// visible layers and n = 1, the first call hides 0, 2 and 3, and the second shows them again.
void EditLayerHeaderControl::toggleOtherLayers(int32_t n) {
    Edit::Scene& s = scene();
    bool anyHidden = false;
    for (int32_t i = 0; i < s.layerCount(); ++i) anyHidden = anyHidden || s.getLayerObjectList(i).layer->hide;
    CommandSection section(kLayerFlags);
    for (int32_t i = 0; i < s.layerCount(); ++i) {
        const auto& layer = s.layerAt(i).layer;
        const uint8_t hide = anyHidden ? 0 : uint8_t(i != n);
        // Layers already in the wanted state get no undo record.
        if (layer->hide == hide) continue;
        section.undo.pushLayerUpdate(layer);
        layer->hide = hide;
    }
    section.close();
}

}  // namespace Component
