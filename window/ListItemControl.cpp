/*
 * Stacks rows in a column and scrolls them by shifting the origin of the container they live in.
 * Wheel, scroll bar and right-button drag all end in the same three steps: setScroll clamps the
 * position and decides whether the bar shows, updateLayout places the rows, repaint draws them.
 * The order matters, because updateLayout takes the row width from the bar's visibility. Row order
 * comes from the order keys alone, so a move exchanges keys and sorts again.
 */
#include "window/ListItemControl.h"

#include <algorithm>
#include <cmath>

#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"

namespace Control {

namespace {
Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }

int32_t autoScrollRatio() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->projectDefaults().dragAutoScrollRatio : 50;
}
}  // namespace

// ---- ListItemBase

void ListItemBase::dragItem(int32_t, int32_t y) {
    if (!dragging) return;
    const Window::Rect& view = list.fullRect();
    // Distance of the pointer from the top of the view; only a pointer outside the view scrolls.
    // At ratio 50, a pointer 40 pixels below the bottom scrolls 20 pixels per call.
    int32_t e = y - view.y;
    int32_t ratio = autoScrollRatio();
    if (e < 0) list.setScroll(list.scroll() + int32_t(std::lround(e * ratio / 100.0)));
    else if (e > view.h) list.setScroll(list.scroll() + int32_t(std::lround((e - view.h) * ratio / 100.0)));
    list.updateLayout();
    list.repaint();
    if (!canMove()) return;
    const auto& items = list.items();
    int32_t index = list.indexOf(*this);
    // Measured from the row's top after the layout above, so a scroll in this same call is already
    // counted.
    int32_t d = y - control.fullRect().y, own = control.fullRect().h;
    if (d < 0) {
        if (index <= 0) return;
        int32_t prev = items[size_t(index - 1)]->control.fullRect().h;
        // The threshold keeps a swap from undoing itself. With own 20 and prev 60 the swap needs d
        // below -24; at -25 the row's top moves up 60, d becomes 35, and swapping back would need
        // more than 44.
        if (d < std::min((own - prev) / 2, 0) - 4) swapWith(*items[size_t(index - 1)]);
    } else if (index + 1 < int32_t(items.size())) {
        int32_t next = items[size_t(index + 1)]->control.fullRect().h;
        if (d > std::min(next, (own + next) / 2) + 4) swapWith(*items[size_t(index + 1)]);
    }
}

// Both rows must be movable. With equal keys the exchange changes nothing, since the sort is
// stable.
void ListItemBase::swapWith(ListItemBase& other) {
    if (!canMove() || !other.canMove()) return;
    int32_t mine = orderKey();
    setOrderKey(other.orderKey());
    other.setOrderKey(mine);
    list.sortItems();
    list.updateLayout();
    list.repaint();
}

// ---- ListItemControl

ListItemControl::ListItemControl(Window::WindowControl& parent, int32_t y)
    : WindowControlRenderTarget(parent, 0, y, 0, 0),
      rows_(parent.container().owner, priority() + 1, visibleRect(), fullRect()),
      barContainer_(parent.container().owner, priority() + 10, visibleRect(), fullRect()) {
    int32_t size = Setting::scrollBarSize.get();
    bar_ = std::make_unique<ScrollBarControl>(barContainer_, -size, 0, size, 0);
    bar_->setShown(false);
    bar_->scrollFunction = [this](ScrollBarControl&, int position) {
        setScroll(position);
        updateLayout();
        repaint();
    };
    acceptsWheel = true;
    acceptsRightButton = true;
}

ListItemControl::~ListItemControl() {
    // Rows and bar are released while the containers they live in still exist.
    items_.clear();
    bar_.reset();
}

void ListItemControl::addItem(std::unique_ptr<ListItemBase> item) {
    items_.push_back(std::move(item));
    sortItems();
}

void ListItemControl::sortItems() {
    // Stable, so rows with the same key stay in the order they were added.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto& a, const auto& b) { return a->orderKey() < b->orderKey(); });
}

int32_t ListItemControl::indexOf(const ListItemBase& item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == &item) return int32_t(i);
    return -1;
}

void ListItemControl::setScroll(int32_t position) {
    int32_t view = fullRect().h;
    total_ = 0;
    for (const auto& item : items_) total_ += item->control.fullRect().h;
    // With 500 pixels of rows in a view of 200, the position stays within 0 to 300; when the rows
    // fit, it is 0.
    position = std::clamp(position, 0, std::max(0, total_ - view));
    bar_->minimum = std::min(total_, 0);
    bar_->maximum = std::max(total_, 0);
    bar_->setViewRange(position, position + view);
    rows_.scrollY = position;
    rows_.updateOrigin();
    if (view < total_ && !bar_->visible) {
        bar_->setShown(true);
        // Two average rows per arrow click: 10 rows of 500 pixels in total give 100. It is set
        // only when the bar appears.
        bar_->arrowStep = items_.empty() ? 1 : 2 * total_ / int32_t(items_.size());
    } else if (view >= total_ && bar_->visible) {
        bar_->setShown(false);
    }
}

void ListItemControl::updateLayout() {
    rows_.updateOrigin();
    const Window::Rect& origin = rows_.origin;
    int32_t right = origin.x + origin.w - (bar_->visible ? bar_->fullRect().w : 0);
    int32_t y = origin.y;
    total_ = 0;
    for (const auto& item : items_) {
        int32_t h = item->control.fullRect().h;
        item->control.setRect(origin.x, y, right, y + h);
        item->control.procMove();
        y += h;
        total_ += h;
    }
}

void ListItemControl::procMouseWheel(int32_t x, int32_t y, int32_t delta) { bar_->procMouseWheel(x, y, delta); }

void ListItemControl::procRButtonDown(int32_t x, int32_t y) {
    mouse().beginCapture(x, y, Window::WindowMouseService::Cursor::SizeAll);
    dragStart_ = scroll();
}

void ListItemControl::procMouseDrag(int32_t, int32_t dy) {
    // dy counts from the start of the drag, so dragging down 30 from scroll 100 gives 70.
    setScroll(dragStart_ - dy);
    updateLayout();
    repaint();
}

void ListItemControl::procMove() {
    // Setting the same position again clamps it to the new height and updates the bar's visibility
    // before the rows are laid out.
    setScroll(scroll());
    barContainer_.updateChildLayout();
    updateLayout();
}

void ListItemControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), view = float(fullRect().h), total = float(total_);
    // Only the strip below the last row is filled here; the rows paint their own area.
    if (total < view) drawing().fillRect(brush("Background"), 0, total, w, view - total);
    for (const auto& item : items_) item->control.procPaint();
    if (bar_->visible) bar_->procPaint();
}

}  // namespace Control
