#pragma once
// A vertically scrolling list of row controls kept in the order of their keys. Rows can be
// reordered by dragging them past half a neighbour; the list follows a right-button drag and
// shows its scroll bar only while the rows do not fit.
#include <memory>
#include <vector>

#include "window/ScrollBarControl.h"
#include "window/WindowControlRenderTarget.h"

namespace Control {

class ListItemControl;

// One row of a list: its control, its order key and whether it can be moved.
class ListItemBase {
public:
    ListItemBase(ListItemControl& list, Window::WindowControl& control) : list(list), control(control) {}
    virtual ~ListItemBase() = default;
    virtual int32_t orderKey() { return 0; }
    virtual void setOrderKey(int32_t) {}
    virtual bool canMove() { return false; }

    // Called while the row is dragged, y in window coordinates.
    void dragItem(int32_t x, int32_t y);
    void swapWith(ListItemBase& other);

    ListItemControl& list;
    Window::WindowControl& control;
    bool dragging = false;
};

class ListItemControl : public Window::WindowControlRenderTarget {
public:
    // From y down to the parent's bottom, across its width.
    ListItemControl(Window::WindowControl& parent, int32_t y);
    ~ListItemControl() override;

    void addItem(std::unique_ptr<ListItemBase> item);
    void clearItems() { items_.clear(); }
    void setScroll(int32_t position);
    void updateLayout();
    int32_t indexOf(const ListItemBase& item) const;
    void sortItems();

    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procMove() override;
    void procPaint() override;

    // The container the row controls are made in; it moves up by the scroll position.
    Window::ControlContainer& rows() { return rows_; }
    ScrollBarControl& scrollBar() { return *bar_; }
    const std::vector<std::unique_ptr<ListItemBase>>& items() const { return items_; }
    int32_t totalHeight() const { return total_; }
    int32_t scroll() const { return rows_.scrollY; }

private:
    Window::ControlContainer rows_, barContainer_;
    std::unique_ptr<ScrollBarControl> bar_;
    std::vector<std::unique_ptr<ListItemBase>> items_;
    int32_t total_ = 0, dragStart_ = 0;
};

}  // namespace Control
