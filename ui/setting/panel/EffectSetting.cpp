/*
 * Builds and runs the setting panel of one effect, or of a main effect with a second one shown
 * above it. Rows are rebuilt as a whole from the effects' items when folding changes, and a folded
 * group gets no rows beyond its label. A mouse press selects the panel and starts a capture;
 * dragging then swaps it with a neighbour both in the window's panel list and in the object's
 * effect chain, and the end of the capture commits the undo step. The selection is held by the
 * setting window, so at most one effect is selected at a time.
 */
#include "ui/setting/panel/EffectSetting.h"

#include <algorithm>
#include <cmath>

#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "ui/setting/items/EffectItemGroupLabelControl.h"
#include "ui/setting/panel/EffectSettingHeader.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

std::shared_ptr<Control::EditFocusGroup::List>& focusGroupHolder() {
    static std::shared_ptr<Control::EditFocusGroup::List> holder;
    return holder;
}

Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }

bool isFilter(const std::shared_ptr<Effect::EffectBase>& effect) {
    return effect && effect->kind == Effect::kKindFilter;
}

}  // namespace

EffectSetting::EffectSetting(Window::ControlContainer& container, std::shared_ptr<Effect::EffectBase> main,
                             std::shared_ptr<Effect::EffectBase> second, bool firstPanel)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), main_(std::move(main)), second_(std::move(second)),
      itemHeight_(settingWindow().itemHeight()), headerArea_(*this, 0, 0, 0, itemHeight_ + 4) {
    acceptsContextMenu = true;  // the panel's own menu
    acceptsFiles = true;        // files dropped onto the panel's file row
    setLayoutSpec(0, 0, 0, headerHeight());
    header_ = std::make_unique<EffectSettingHeader>(*this, headerArea_, itemHeight_);
    // Called before the rows are built, so changes it makes to the items show up in them.
    main_->beforeSettingPanel();
    header_->configure(firstPanel);
    createItemControls();
    // Called with the rows in place, so the effect can already find them through the panel.
    main_->afterSettingPanel(*this);
}

EffectSetting::~EffectSetting() {
    // The rows and the header were built with a reference to this panel, so they go while its
    // other members still exist.
    controls_.clear();
    header_.reset();
}

SettingComponent& EffectSetting::settingWindow() { return *System::Singleton<SettingComponent>::instance(); }

// The reference is to the holder itself, which createItemControls() empties; a caller that needs
// the list for longer has to copy the pointer.
const std::shared_ptr<Control::EditFocusGroup::List>& EffectSetting::getFocusGroupList() {
    auto& holder = focusGroupHolder();
    if (!holder) holder = std::make_shared<Control::EditFocusGroup::List>();
    return holder;
}

void EffectSetting::createItemControls() {
    controls_.clear();
    foldedGroup_ = false;
    if (main_->items.empty() && !second_) {
        header_->setFold(EffectSettingHeader::Fold::None);
        return;
    }
    // The main effect's flag decides for both effects: when it is set, second_ gets no rows
    // either.
    if (main_->displayHide) {
        header_->setFold(EffectSettingHeader::Fold::Folded);
        return;
    }
    header_->setFold(EffectSettingHeader::Fold::Expanded);
    // Cleared before and after the build: the rows made in between share one list, created when
    // the first of them asks for it, and the next panel starts a new one.
    focusGroupHolder().reset();
    if (second_) {
        addGroupLabel(second_);
        addItems(second_);
        // This also sets foldedGroup_ anew, or main_ starts with a label that does, so a folded
        // last group of second_ does not hide the rows of main_.
        addGroupLabel(main_);
    }
    addItems(main_);
    focusGroupHolder().reset();
}

void EffectSetting::addGroupLabel(const std::shared_ptr<Effect::EffectBase>& effect) {
    if (!settingWindow().settings.visibleSubGroupLabel) return;
    // An effect that starts with a group label brings its own heading, and one without items needs
    // none.
    if (effect->items.empty() || effect->items.front()->type == Effect::kItemGroupLabel) return;
    auto label = std::make_shared<EffectItemGroupLabelControl>(*this, effect, nullptr);
    foldedGroup_ = label->folded();
    controls_.push_back(std::move(label));
}

void EffectSetting::addItems(const std::shared_ptr<Effect::EffectBase>& effect) {
    const bool groups = settingWindow().settings.visibleSubGroupLabel != 0;
    for (Effect::EffectItem* item : effect->items) {
        if (item->type == Effect::kItemGroupLabel) {
            // With labels switched off foldedGroup_ stays false, so the rows of a folded group are
            // shown; otherwise there would be no label to unfold them with.
            if (!groups) continue;
            // An unnamed label ends the current group without a row of its own. Folded label A,
            // item x, unnamed label, item y gives the rows A and y.
            if (item->name.empty()) {
                foldedGroup_ = false;
                continue;
            }
            auto label = std::make_shared<EffectItemGroupLabelControl>(*this, effect, item);
            foldedGroup_ = label->folded();
            controls_.push_back(std::move(label));
            continue;
        }
        if (foldedGroup_) continue;
        // createControl() may return null, and the item then has no row.
        if (auto control = item->createControl(effect, *this)) controls_.push_back(std::move(control));
    }
}

EffectItemBaseControl* EffectSetting::findItemControl(const Effect::EffectItem* item) const {
    for (const auto& control : controls_)
        if (control->getItem() == item) return control.get();
    return nullptr;
}

void EffectSetting::toggleFold() {
    // The fold state is kept in the effect, not in the panel. The rows are rebuilt before the
    // layout calls, which then work with the new set.
    main_->displayHide = main_->displayHide ? 0 : 1;
    createItemControls();
    SettingComponent& w = settingWindow();
    w.layoutEffectSettings();
    w.updateLayout(true);
    w.paint();
}

void EffectSetting::toggleFoldAll() {
    SettingComponent& w = settingWindow();
    if (!w.object) return;
    const auto& chain = w.object->effects;
    // Everything is folded unless every effect is folded already: the flags 1, 0, 1 all become 1,
    // and the next call sets them all to 0.
    const bool allFolded = std::all_of(chain.begin(), chain.end(), [](const auto& e) { return e->displayHide != 0; });
    for (const auto& effect : chain) effect->displayHide = allFolded ? 0 : 1;
    for (const auto& panel : w.panels) panel->createItemControls();
    w.layoutEffectSettings();
    w.updateLayout(true);
    w.paint();
}

bool EffectSetting::isFirst() const {
    const auto& panels = settingWindow().panels;
    return !panels.empty() && panels.front().get() == this;
}

bool EffectSetting::isSelected() const { return settingWindow().selectedEffect == main_.get(); }

bool EffectSetting::isMovable() const {
    const auto& object = settingWindow().object;
    if (!object || !isFilter(main_)) return false;
    const auto& chain = object->effects;
    auto at = std::find(chain.begin(), chain.end(), main_);
    if (at == chain.end()) return false;
    // A filter can move only past another filter. In a chain of a non-filter, A and B, A can go
    // down but not up. The ends are tested before a neighbour is read.
    return (at != chain.begin() && isFilter(*(at - 1))) || (at + 1 != chain.end() && isFilter(*(at + 1)));
}

void EffectSetting::select() {
    SettingComponent& w = settingWindow();
    if (w.selectedEffect == main_.get()) return;
    // The old panel is looked up before selectedEffect is overwritten, since both panels have to
    // be repainted.
    EffectSetting* previous = w.findPanel(w.selectedEffect);
    w.selectedEffect = main_.get();
    if (previous) previous->repaint();
    repaint();
}

void EffectSetting::paintRowBackground(const Window::WindowControlRenderTarget& row, bool hovered) {
    const char* key = isSelected() ? "GroupingSelect" : hovered ? "GroupingHover" : "Grouping";
    const Window::Rect& r = row.fullRect();
    // Translucent over the opaque background, so a row repainted alone shows no older value.
    drawing().fillRect(brush("Background"), 0, 0, float(r.w), float(r.h));
    drawing().fillRect(brush(key), 0, 0, float(r.w), float(r.h));
}

void EffectSetting::procLButtonDown(int32_t x, int32_t y) {
    // Stored in the coordinates that procMouseDrag() compares with the window's area, so it stays
    // valid when the panel itself moves.
    pressY_ = y + visibleRect().y;
    dragging_ = false;
    // The capture starts even for a panel that cannot move, because its end is what clears the
    // selection again.
    mouse().beginCapture(x, y, isMovable() ? Window::WindowMouseService::Cursor::System32652
                                           : Window::WindowMouseService::Cursor::No);
    select();
}

void EffectSetting::procMouseDrag(int32_t, int32_t dy) {
    if (!isSelected()) return;
    SettingComponent& w = settingWindow();
    const Window::Rect& area = w.rect();
    const int32_t top = area.y + w.headerHeight(), bottom = area.y + area.h;
    const int32_t d = pressY_ + dy;
    if (d < top || d > bottom) {
        // The scroll step grows with the distance past the edge: 30 pixels below the bottom at a
        // ratio of 50 scrolls by 15, and above the top the step is negative.
        double amount = double(d - (d < top ? top : bottom)) * w.dragAutoScrollRatio() / 100.0;
        w.scrollTo(w.scrollPosition + int32_t(std::round(amount)));
    }
    // Measured from the panel's present top, so after a swap the pointer has to pass a threshold
    // again before the next one.
    const int32_t offset = d - fullRect().y;
    if (offset < 0) moveUp(offset);
    else moveDown(offset);
}

bool EffectSetting::moveUp(int32_t dy) {
    SettingComponent& w = settingWindow();
    auto& panels = w.panels;
    auto at = std::find_if(panels.begin(), panels.end(), [this](const auto& p) { return p.get() == this; });
    if (at == panels.end() || at == panels.begin()) return false;
    // The limit lies further up when the previous panel is taller. At height 40 below one of 100,
    // c is -30 and dy must be under -34. After a swap at -35 the pointer is 65 below the new top,
    // short of the 74 that moveDown() needs, so the panels do not flip back and forth.
    const int32_t c = (fullRect().h - (*(at - 1))->fullRect().h) / 2;
    if (dy >= std::min(c, 0) - 4) return false;
    const auto& chain = w.object->effects;
    auto e = std::find(chain.begin(), chain.end(), main_);
    // Being neighbours in the panel list is not enough: both effects must be filters next to each
    // other in the chain. Nothing has been changed up to here.
    if (e == chain.end() || e == chain.begin() || !isFilter(main_) || !isFilter(*(e - 1))) return false;
    moveInChain(true);
    // The panel list follows the chain, so both keep the same order for the layout and the next
    // drag step.
    std::iter_swap(at, at - 1);
    w.layoutEffectSettings();
    w.updateLayout(true);
    w.paint();
    return true;
}

bool EffectSetting::moveDown(int32_t dy) {
    SettingComponent& w = settingWindow();
    auto& panels = w.panels;
    auto at = std::find_if(panels.begin(), panels.end(), [this](const auto& p) { return p.get() == this; });
    if (at == panels.end() || at + 1 == panels.end()) return false;
    const int32_t next = (*(at + 1))->fullRect().h;
    const int32_t b = (fullRect().h + next) / 2;
    // Mirrors moveUp(): at height 40 above a panel of 100 the limit is 70 + 4, and at 100 above
    // one of 40 it is 40 + 4.
    if (dy <= std::min(next, b) + 4) return false;
    const auto& chain = w.object->effects;
    auto e = std::find(chain.begin(), chain.end(), main_);
    if (e == chain.end() || e + 1 == chain.end() || !isFilter(main_) || !isFilter(*(e + 1))) return false;
    moveInChain(false);
    std::iter_swap(at, at + 1);
    w.layoutEffectSettings();
    w.updateLayout(true);
    w.paint();
    return true;
}

void EffectSetting::moveInChain(bool up) {
    SettingComponent& w = settingWindow();
    Edit::UpdateSection section(*System::Singleton<Edit::EditService>::instance());
    // The first swap of a drag opens the undo step and saves the chain before it changes. Later
    // swaps join the same step, which procCaptureEnd() commits.
    if (!dragging_) {
        dragging_ = true;
        auto* undo = System::Singleton<Undo::UndoService>::instance();
        undo->openStep();
        undo->pushObjectEffect(w.object);
    }
    if (up) w.object->moveEffectUp(main_.get());
    else w.object->moveEffectDown(main_.get());
    section.close();
}

void EffectSetting::procCaptureEnd() {
    SettingComponent& w = settingWindow();
    // dragging_ is set by the first swap, so a plain click commits no undo step.
    if (dragging_) {
        dragging_ = false;
        System::Singleton<Undo::UndoService>::instance()->commit();
        if (auto* events = System::Singleton<Event::EventService>::instance()) events->objectChanged.notify(nullptr);
    }
    // The selection lasts as long as the capture, unless another effect has been selected in the
    // meantime.
    if (w.selectedEffect == main_.get()) {
        w.selectedEffect = nullptr;
        repaint();
    }
}

bool EffectSetting::procDragKey(UINT key) {
    SettingComponent& w = settingWindow();
    // After a swap the drag's undo step is still open, so no other edit may start until the
    // capture ends.
    if (!w.object || dragging_) return false;
    // 0x4000 marks a held Ctrl key: Ctrl+C gives 0x4043, while Delete matches only without Ctrl.
    int32_t code = int32_t(key & 0xfff) | (GetKeyState(VK_CONTROL) < 0 ? 0x4000 : 0);
    std::function<void()> action;
    if (code == VK_DELETE && !isFirst()) {
        // Holds its own pointers to the object and the effect, so both stay alive during the
        // removal even if the panel does not.
        action = [object = w.object, effect = main_] { Edit::EditCommand::removeEffect(object, effect); };
    } else if (code == (0x4000 | 'C') && !isFirst()) {
        action = [this] { copyEffect(); };
    } else if (code == (0x4000 | 'V') && !w.clipboard.empty()) {
        action = [effect = main_] { pasteEffect(effect.get()); };
    } else if (code == (0x4000 | 'X') && !isFirst()) {
        action = [this] { cutEffect(); };
    }
    if (!action) return false;
    // The capture ends first, with its capture-lost handling, and the normal cursor is back.
    mouse().dispatchMessage(settingWindow().targetWindow().window(), WM_CAPTURECHANGED, 0, 0);
    ReleaseCapture();
    action();
    return true;
}

void EffectSetting::procContextMenu(int32_t, int32_t) {
    SettingComponent& w = settingWindow();
    if (!w.object) return;
    Window::PopupMenu menu;
    buildMenu(menu);
    w.addOptionMenu(menu);
    w.WindowClient::buildContextMenu(menu);
    const bool wasSelected = isSelected();
    // Marks the panel that the menu belongs to; the callback below removes the mark unless the
    // selection has moved to another effect.
    if (!wasSelected) select();
    menu.show([this] {
        SettingComponent& w = settingWindow();
        if (w.selectedEffect == main_.get()) {
            w.selectedEffect = nullptr;
            repaint();
        }
    });
}

// The first row with a file-like item takes the file. A folded panel has no rows and so accepts
// none; labels without an item are skipped.
EffectItemBaseControl* EffectSetting::fileControl() const {
    for (const auto& control : controls_) {
        Effect::EffectItem* item = control->getItem();
        if (!item) continue;
        switch (item->type) {
        case Effect::kItemFile:
        case Effect::kItemFigureSelect:
        case Effect::kItemMaskSelect:
        case Effect::kItemMediaFile: return control.get();
        default: break;
        }
    }
    return nullptr;
}

bool EffectSetting::procFileDragOver(int32_t, int32_t, Window::DropRecord& record) {
    EffectItemBaseControl* control = fileControl();
    // Only the first of several files is considered, and the row's effect decides whether it can
    // use it.
    record.accepted = control && !record.files.empty() && control->effect()->isSupportedFile(record.files.front());
    if (record.accepted) {
        POINT p{record.x, record.y + GetSystemMetrics(SM_CYCURSOR)};
        ScreenToClient(targetWindow().window(), &p);
        showToolTip(L"ファイルを設定");
    }
    return record.accepted;
}

bool EffectSetting::procFileDrop(int32_t, int32_t, Window::DropRecord& record) {
    EffectItemBaseControl* control = fileControl();
    record.accepted = control && !record.files.empty() && control->effect()->isSupportedFile(record.files.front());
    if (record.accepted) control->updateFile(record.files.front());
    return record.accepted;
}

void EffectSetting::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    const Window::Rect& r = fullRect();
    const bool selected = isSelected();
    // The grouping colours are translucent: laid on the opaque background, not on what was there.
    drawing().fillRect(brush("Background"), 0, 0, float(r.w), float(r.h));
    drawing().fillRect(brush(selected ? "GroupingSelect" : "Grouping"), 0, 0, float(r.w), float(r.h));
    drawing().fillRect(brush("Background"), 0, 0, float(r.w), 2.0f);
    header_->procPaint();
    for (const auto& control : controls_)
        if (control->visible) control->procPaint();
    // Drawn last, so the header and the rows do not cover it.
    if (selected) drawing().drawRect(brush("BorderFocus"), 1.0f, 1.0f, float(r.w) - 2.0f, float(r.h) - 2.0f, 2.0f);
}

void EffectSetting::procMove() {
    // The header area is updated before the header placed in it, and each row's rectangle before
    // its procMove(), so nothing is placed from an old position. Hidden rows are included.
    headerArea_.updateRect();
    header_->updateRect();
    header_->procMove();
    for (const auto& control : controls_) {
        control->updateRect();
        control->procMove();
    }
}

}  // namespace Component
