#pragma once
// The geometry of the main window's dock: the docked clients tile it in five areas (left,
// right, top, bottom, centre) by fractions; the layout re-splits the areas after every change,
// turns fractions into pixels and moves, and swaps, the clients along a dragged separator.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/WindowMouse.h"
#include "window/WindowClient.h"

namespace Window {

struct FRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class DockLayout {
public:
    enum class DragResult { None, Moved, Blocked, Swapped, Cancelled };

    // The clients that do not float, in registration order.
    std::vector<WindowClient*> docked;
    int32_t W = 0, H = 0, S = 5;
    // The least length in pixels a window keeps along its area (and a separator drag leaves it).
    static constexpr int32_t kLeastSize = 24;

    void normalize();
    Rect pixelRect(const ClientLayout& layout) const;
    std::vector<WindowClient*> areaClients(int32_t area) const;
    std::vector<WindowClient*> sortedAreaClients(int32_t area) const;
    FRect bounds(const std::function<bool(const WindowClient&)>& match) const;
    void makeRoomInArea(WindowClient& client);
    // Gives the place of a client about to be hidden to the neighbours that line one of its
    // edges, so closing a window undoes the room its showing took.
    void giveBackRoom(WindowClient& client);

    // Finds the separator under a point and the clients along it; false when none can be dragged.
    bool pressSeparator(int32_t x, int32_t y);
    // True when a separator lies under the point (for the cursor); the drag state is cleared.
    bool hitTestSeparator(int32_t x, int32_t y);
    // The pointer moved by (dx, dy) from the press point.
    DragResult drag(int32_t dx, int32_t dy);
    void endDrag() { dragList.clear(), dragEdges.clear(); }

    std::vector<WindowClient*> dragList;
    std::vector<int> dragEdges;  // per dragged client, its edge on the separator
    bool vertical = false;        // a vertical separator, dragged along x
    float pressPosition = 0;
    // Where a swap continues the drag (pixels), set with DragResult::Swapped.
    int32_t continueX = 0, continueY = 0;

private:
    void layoutArea(int32_t area, FRect& free);
    void distributeArea(int32_t area, const FRect& rect);
    // The width of a side area's strip: its share, widened to the widest least width its clients
    // ask for while that leaves the rest of the dock at least as wide.
    float sideWidth(int32_t area, float share, float freeWidth) const;
    void makeRoomInCentre(WindowClient& client);
    std::vector<WindowClient*> edgeNeighbours(const WindowClient& client, int edge) const;
    static void keepLeastLengths(std::vector<float>& lengths, float& total, float length, float least);
    bool findSharedEdge(WindowClient* first, WindowClient* second);
    bool extendSeparator();
    bool extendSeparatorEnd(bool backward);
    WindowClient* findAdjacentClient(WindowClient* client, int sepEdge, bool backward) const;
    // Swapped, Cancelled (the swap left no separator to go on with), or Blocked when no client
    // follows the dragged one: the drag stays where it is.
    DragResult swapClients(bool towardSmaller);
    bool visibleDocked(const WindowClient* c) const { return !c->isHidden(); }
};

}  // namespace Window
