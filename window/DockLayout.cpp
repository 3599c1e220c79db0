/*
 * Arranges docked windows whose places are stored as fractions of the dock from 0 to 1, in areas
 * numbered 0 to 4. normalize lets the areas cut their pieces out of the free rectangle in turn,
 * and pixelRect turns a place into pixels. makeRoomInArea and giveBackRoom shift the other
 * windows' edges when a window joins or leaves. A separator drag starts with pressSeparator, which
 * fills dragList, dragEdges, vertical and pressPosition; drag then moves the collected edges or
 * swaps two windows. Edges go by number: 0 left, 1 top, 2 right, 3 bottom.
 */
#include "window/DockLayout.h"

#include <algorithm>
#include <cmath>

namespace Window {
namespace {

constexpr float kTolerance = 0.0001f;
bool same(float a, float b) { return std::fabs(a - b) <= kTolerance; }
int32_t trunc(double v) { return int32_t(v); }

// The axis along which an area's clients are stacked: y for left and right, else x.
bool stacksAlongY(int32_t area) { return area == 0 || area == 1; }

}  // namespace

std::vector<WindowClient*> DockLayout::areaClients(int32_t area) const {
    std::vector<WindowClient*> result;
    for (WindowClient* c : docked)
        if (visibleDocked(c) && c->layout.area == area) result.push_back(c);
    return result;
}

std::vector<WindowClient*> DockLayout::sortedAreaClients(int32_t area) const {
    auto result = areaClients(area);
    bool alongY = stacksAlongY(area);
    std::sort(result.begin(), result.end(), [alongY](WindowClient* a, WindowClient* b) {
        return alongY ? a->layout.top < b->layout.top : a->layout.left < b->layout.left;
    });
    return result;
}

FRect DockLayout::bounds(const std::function<bool(const WindowClient&)>& match) const {
    bool any = false;
    FRect box;
    for (WindowClient* c : docked) {
        if (!visibleDocked(c) || !match(*c)) continue;
        const ClientLayout& l = c->layout;
        if (!any) box = {l.left, l.top, l.right, l.bottom};
        box = {std::min(box.left, l.left), std::min(box.top, l.top), std::max(box.right, l.right),
               std::max(box.bottom, l.bottom)};
        any = true;
    }
    if (!any || box.right <= box.left || box.bottom <= box.top) return {};
    return box;
}

void DockLayout::normalize() {
    // Covers hidden clients too. Left and top stop at 0.999, and right and bottom never fall below
    // them: a place from 1.2 to 1.5 becomes 0.999 to 1.
    for (WindowClient* c : docked) {
        ClientLayout& l = c->layout;
        l.left = std::clamp(l.left, 0.0f, 0.999f);
        l.top = std::clamp(l.top, 0.0f, 0.999f);
        l.right = std::max(std::min(l.right, 1.0f), l.left);
        l.bottom = std::max(std::min(l.bottom, 1.0f), l.top);
    }
    FRect free{0, 0, 1, 1};
    // The ascending order matters: an area is weighed against those with higher numbers, so 0 and
    // 1 take full-height sides first, 2 and 3 split what lies between, and 4 gets the rest.
    for (int32_t area = 0; area <= 4; ++area) layoutArea(area, free);
}

void DockLayout::layoutArea(int32_t area, FRect& free) {
    if (areaClients(area).empty()) return;
    FRect b = bounds([area](const WindowClient& c) { return c.layout.area == area; });
    if (b.right <= b.left || b.bottom <= b.top) b = {0, 0, 0.001f, 0.001f};
    FRect later = bounds([area](const WindowClient& c) { return c.layout.area > area; });
    FRect a = free;
    float fw = free.right - free.left, fh = free.bottom - free.top;
    // Splits the free length by the old sizes: 0.3 against 0.9 in a free length of 1 gives 0.25.
    // With no later area to share with, the area takes it all.
    auto share = [](float g, float m, float length) { return m > 0 ? length * g / (g + m) : length; };
    float gw = std::max(b.right - b.left, 0.0f), mw = std::max(later.right - later.left, 0.0f);
    float gh = std::max(b.bottom - b.top, 0.0f), mh = std::max(later.bottom - later.top, 0.0f);
    switch (area) {
    case 0:
        a.right = free.left + sideWidth(area, share(gw, mw, fw), fw);
        free.left = a.right;
        break;
    case 1:
        a.left = mw > 0 ? free.right - sideWidth(area, share(gw, mw, fw), fw) : free.left;
        free.right = a.left;
        break;
    case 2:
        a.bottom = free.top + share(gh, mh, fh);
        free.top = a.bottom;
        break;
    case 3:
        a.top = mh > 0 ? free.bottom - share(gh, mh, fh) : free.top;
        free.bottom = a.top;
        break;
    default:
        break;
    }
    distributeArea(area, a);
}

// Raises the share to the largest least width in the area plus the separator, but not past half
// the free width, and never lowers it. If that need is 300 pixels on a dock of 1000, a share of
// 0.2 becomes 0.3, or 0.25 when just 0.5 is free.
float DockLayout::sideWidth(int32_t area, float share, float freeWidth) const {
    if (W <= 0) return share;
    int32_t least = 0;
    for (WindowClient* c : areaClients(area)) least = std::max(least, c->leastWidth());
    const float wanted = float(least + S) / float(W);
    return share < wanted ? std::max(share, std::min(wanted, freeWidth / 2)) : share;
}

void DockLayout::distributeArea(int32_t area, const FRect& a) {
    auto clients = areaClients(area);
    bool alongY = stacksAlongY(area);
    int startEdge = alongY ? 1 : 0, endEdge = alongY ? 3 : 2;
    std::sort(clients.begin(), clients.end(), [=](WindowClient* x, WindowClient* y) {
        return x->layout.edge(startEdge) + x->layout.edge(endEdge) < y->layout.edge(startEdge) + y->layout.edge(endEdge);
    });
    std::vector<float> lengths;
    float total = 0;
    for (WindowClient* c : clients) {
        // The floor keeps total above zero for the divisions below and leaves no client without
        // length.
        lengths.push_back(std::max(c->layout.edge(endEdge) - c->layout.edge(startEdge), 0.001f));
        total += lengths.back();
    }
    float start = alongY ? a.top : a.left, length = alongY ? a.bottom - a.top : a.right - a.left;
    keepLeastLengths(lengths, total, length, float(kLeastSize) / float(alongY ? H : W));
    float running = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        ClientLayout& l = clients[i]->layout;
        if (alongY) {
            l.left = a.left;
            l.right = a.right;
        } else {
            l.top = a.top;
            l.bottom = a.bottom;
        }
        // The end of one client and the start of the next come from the same expression, so the
        // edges meet and the separator search can match them. Lengths 0.2 and 0.6 in an area from
        // 0 to 1 give 0 to 0.25 and 0.25 to 1.
        l.edge(startEdge) = start + running * length / total;
        running += lengths[i];
        l.edge(endEdge) = start + running * length / total;
    }
}

// Changes lengths and total together, since the caller scales by length / total. Lengths 1, 1 and
// 8 in an area of 1 would give 0.1, 0.1 and 0.8; with a least length of 0.2 the first pass fixes
// two, the second finds 0.6 for the third, and the result is 0.2, 0.2 and 0.6 with a total of 1.
void DockLayout::keepLeastLengths(std::vector<float>& lengths, float& total, float length, float least) {
    const size_t n = lengths.size();
    // When the area cannot hold the least length for every client, the plain proportions stay.
    if (n < 2 || !(least > 0) || length < least * float(n)) return;
    // The clients that would come out shorter than the least length get it; the others share
    // the rest as before. Each pass fixes at least one more client, so n passes end it.
    std::vector<bool> fixed(n, false);
    for (size_t pass = 0; pass < n; ++pass) {
        float freeLength = length, freeTotal = 0;
        for (size_t i = 0; i < n; ++i) {
            if (fixed[i]) freeLength -= least;
            else freeTotal += lengths[i];
        }
        bool changed = false;
        for (size_t i = 0; i < n; ++i)
            if (!fixed[i] && lengths[i] * freeLength / freeTotal < least) fixed[i] = changed = true;
        if (!changed) {
            if (std::find(fixed.begin(), fixed.end(), true) == fixed.end()) return;
            // Lengths in the area's own measure: the area's length over their total.
            for (size_t i = 0; i < n; ++i) lengths[i] = fixed[i] ? least : lengths[i] * freeLength / freeTotal;
            total = length;
            return;
        }
    }
}

// The separator strip of S pixels is cut from the right and bottom, and the max keeps width and
// height from going negative. With W 1000 and S taken as 4, a place from 0.25 to 0.5 runs from 251
// to 497, and the next window starts at 501.
Rect DockLayout::pixelRect(const ClientLayout& l) const {
    int32_t left = trunc(double(W) * l.left) + 1;
    int32_t top = trunc(double(H) * l.top);
    int32_t right = std::max(trunc(double(W) * l.left), trunc(double(W) * l.right) - S) + 1;
    int32_t bottom = std::max(trunc(double(H) * l.top), trunc(double(H) * l.bottom) - S);
    return {left, top, right - left, bottom - top};
}

// Expects the client to carry its area and wanted place already. It may be in docked or not, as it
// is told from the others by its address.
void DockLayout::makeRoomInArea(WindowClient& client) {
    const int32_t area = client.layout.area;
    bool alongY = stacksAlongY(area);
    ClientLayout& cl = client.layout;
    auto others = areaClients(area);
    std::erase(others, &client);
    if (!others.empty()) {
        FRect box = bounds([&](const WindowClient& c) { return c.layout.area == area && &c != &client; });
        if (alongY) cl.left = box.left, cl.right = box.right;
        else cl.top = box.top, cl.bottom = box.bottom;
        int s0 = alongY ? 1 : 0, s1 = alongY ? 3 : 2;
        float g = alongY ? box.top : box.left, h = alongY ? box.bottom : box.right;
        float extent = std::max(h - g, 0.001f), k = std::max(cl.edge(s1) - cl.edge(s0), 0.001f);
        // A client as long as the area or longer (the full-width record of a centre window) takes
        // an equal share of it. Left as it was, its extent reached over the side areas and took
        // their width at every later layout, closed again or not.
        if (k >= extent) k = extent / float(others.size() + 1);
        // The saved place chooses the slot: its middle decides which side every other window
        // yields to, even where the clamp below moves the window to fit the area.
        const float middle = (cl.edge(s0) + cl.edge(s1)) / 2;
        float start = std::clamp(cl.edge(s0), g, h - k);
        cl.edge(s0) = start;
        cl.edge(s1) = start + k;
        // The others shrink by the length the client takes, toward the start or the end of the
        // area. With one window from 0 to 1 and a client from 0.75 to 1, s is 0.75 and the other,
        // whose middle lies before the client's, becomes 0 to 0.75.
        float s = (extent - k) / extent;
        if (s <= 0) return;
        for (WindowClient* c : others) {
            ClientLayout& l = c->layout;
            float anchor = (l.edge(s0) + l.edge(s1)) / 2 < middle ? g : h;
            l.edge(s0) = (l.edge(s0) - anchor) * s + anchor;
            l.edge(s1) = (l.edge(s1) - anchor) * s + anchor;
        }
        return;
    }
    if (area == 4) return makeRoomInCentre(client);
    bool xAxis = area == 0 || area == 1;
    float size = std::max(xAxis ? cl.right - cl.left : cl.bottom - cl.top, 0.001f);
    // The area has no other window yet, so the visible clients of the other areas are squeezed
    // toward the opposite side of the dock. A client 0.25 wide in area 0 gives s 0.75 and anchor
    // 1, and a window from 0 to 1 becomes 0.25 to 1.
    float s = 1 - size, anchor = (area == 0 || area == 2) ? 1.0f : 0.0f;
    // A client as wide (tall) as the dock would squeeze every other window to nothing: the
    // layout then shares the dock between them instead.
    if (s <= 0) return;
    for (WindowClient* c : docked) {
        if (c == &client || !visibleDocked(c)) continue;
        ClientLayout& l = c->layout;
        int e0 = xAxis ? 0 : 1, e1 = xAxis ? 2 : 3;
        l.edge(e0) = (l.edge(e0) - anchor) * s + anchor;
        l.edge(e1) = (l.edge(e1) - anchor) * s + anchor;
    }
}

void DockLayout::makeRoomInCentre(WindowClient& client) {
    // The centre takes the middle column between the side areas, so the side windows keep their
    // width, and its height from the bottom of the top area (the preview, whose picture scales),
    // so the timeline and the setting windows below keep theirs.
    ClientLayout& cl = client.layout;
    FRect middle = bounds([](const WindowClient& c) { return c.layout.area == 2 || c.layout.area == 3; });
    if (middle.right <= middle.left) {
        FRect left = bounds([](const WindowClient& c) { return c.layout.area == 0; });
        FRect right = bounds([](const WindowClient& c) { return c.layout.area == 1; });
        middle.left = left.right > left.left ? left.right : 0;
        middle.right = right.right > right.left ? right.left : 1;
    }
    if (middle.right > middle.left) cl.left = middle.left, cl.right = middle.right;
    // The first of the two areas that has windows gives the room and the other is left alone; with
    // neither, the client keeps its own height.
    for (int32_t area : {2, 3}) {
        FRect box = bounds([area](const WindowClient& c) { return c.layout.area == area; });
        float extent = box.bottom - box.top;
        if (extent <= 0) continue;
        // At most half the area's height is taken. From a top area of 0 to 0.6 a client of height
        // 1 gets 0.3 to 0.6, and the windows there shrink to 0 to 0.3.
        float k = std::min(std::max(cl.bottom - cl.top, 0.001f), extent / 2), s = (extent - k) / extent;
        float anchor = area == 2 ? box.top : box.bottom;
        cl.top = area == 2 ? box.bottom - k : box.top;
        cl.bottom = cl.top + k;
        for (WindowClient* c : areaClients(area)) {
            c->layout.top = (c->layout.top - anchor) * s + anchor;
            c->layout.bottom = (c->layout.bottom - anchor) * s + anchor;
        }
        return;
    }
}

std::vector<WindowClient*> DockLayout::edgeNeighbours(const WindowClient& client, int edge) const {
    // The visible clients across the edge whose spans along it exactly cover the client's.
    const ClientLayout& cl = client.layout;
    const int opposite = (edge + 2) % 4, s0 = edge % 2 == 0 ? 1 : 0, s1 = s0 + 2;
    std::vector<WindowClient*> found;
    float covered = 0;
    for (WindowClient* c : docked) {
        if (c == &client || !visibleDocked(c) || !same(c->layout.edge(opposite), cl.edge(edge))) continue;
        float from = std::max(c->layout.edge(s0), cl.edge(s0)), to = std::min(c->layout.edge(s1), cl.edge(s1));
        if (to - from <= kTolerance) continue;
        // A neighbour reaching past the client could, once enlarged, run into the windows beside
        // it, so the entire edge is given up.
        if (c->layout.edge(s0) < cl.edge(s0) - kTolerance || c->layout.edge(s1) > cl.edge(s1) + kTolerance) return {};
        found.push_back(c);
        covered += to - from;
    }
    if (!same(covered, cl.edge(s1) - cl.edge(s0))) return {};
    return found;
}

void DockLayout::giveBackRoom(WindowClient& client) {
    const int32_t area = client.layout.area;
    auto others = areaClients(area);
    std::erase(others, &client);
    // Within an area the others share its length again at the next layout.
    if (!others.empty()) return;
    // Edges by preference: the side the area's room was taken from first.
    static constexpr int kOrder[5][4] = {{2, 1, 3, 0}, {0, 1, 3, 2}, {3, 0, 2, 1}, {1, 0, 2, 3}, {1, 3, 0, 2}};
    for (int edge : kOrder[std::clamp(area, 0, 4)]) {
        auto neighbours = edgeNeighbours(client, edge);
        if (neighbours.empty()) continue;
        const int opposite = (edge + 2) % 4;
        // The neighbours grow across the freed place: when a client from 0 to 0.25 leaves area 0,
        // the windows that started at 0.25 on its right start at 0. If no edge is covered exactly,
        // nothing moves.
        for (WindowClient* c : neighbours) c->layout.edge(opposite) = client.layout.edge(opposite);
        return;
    }
}

bool DockLayout::hitTestSeparator(int32_t x, int32_t y) {
    endDrag();
    std::vector<std::pair<int32_t, WindowClient*>> nearest;
    for (WindowClient* c : docked) {
        int32_t d = 65536;
        if (visibleDocked(c)) {
            Rect r = pixelRect(c->layout);
            // The distance outside the rectangle, zero or negative inside it. Hidden clients keep
            // 65536 and sort to the end.
            d = std::max({r.x - x, x - (r.x + r.w), r.y - y, y - (r.y + r.h)});
        }
        nearest.emplace_back(d, c);
    }
    std::stable_sort(nearest.begin(), nearest.end(), [](auto& a, auto& b) { return a.first < b.first; });
    if (nearest.size() < 2 || nearest[0].first > S || nearest[1].first > S) return false;
    return findSharedEdge(nearest[0].second, nearest[1].second);
}

bool DockLayout::findSharedEdge(WindowClient* first, WindowClient* second) {
    const ClientLayout &a = first->layout, &b = second->layout;
    auto set = [this](WindowClient* x, WindowClient* y, bool isVertical, float position) {
        vertical = isVertical;
        pressPosition = position;
        // The window left of or above the line always comes first; extendSeparatorEnd, drag and
        // swapClients rely on that order.
        dragList = {x, y};
        dragEdges = {isVertical ? 2 : 3, isVertical ? 0 : 1};
        return true;
    };
    if (same(a.right, b.left)) return set(first, second, true, a.right);
    if (same(a.bottom, b.top)) return set(first, second, false, a.bottom);
    if (same(b.right, a.left)) return set(second, first, true, b.right);
    if (same(b.bottom, a.top)) return set(second, first, false, b.bottom);
    return false;
}

// Finds the next window along the pressed line on one side of it: its sepEdge has to lie on the
// line, and its span has to begin where the given client's ends, or end where that begins when
// walking backward.
WindowClient* DockLayout::findAdjacentClient(WindowClient* client, int sepEdge, bool backward) const {
    int start = vertical ? 1 : 0, end = vertical ? 3 : 2;
    for (WindowClient* c : docked) {
        if (c == client || !visibleDocked(c)) continue;
        if (!same(c->layout.edge(sepEdge), pressPosition)) continue;
        if (backward ? same(c->layout.edge(end), client->layout.edge(start))
                     : same(c->layout.edge(start), client->layout.edge(end)))
            return c;
    }
    return nullptr;
}

// Walks from the pressed pair to one end of the line, adding windows to the side that lags until
// both end level. With a tall window on the left and two stacked on the right, a press beside the
// upper one adds the lower one.
bool DockLayout::extendSeparatorEnd(bool backward) {
    int start = vertical ? 1 : 0, end = vertical ? 3 : 2;
    int rEdge = vertical ? 2 : 3, qEdge = vertical ? 0 : 1;
    WindowClient *r = dragList[0], *q = dragList[1];
    for (int guard = 0; guard < 1000; ++guard) {
        float re = r->layout.edge(backward ? start : end), qe = q->layout.edge(backward ? start : end);
        bool extendR;
        if (same(re, qe)) {
            WindowClient* rn = findAdjacentClient(r, rEdge, backward);
            WindowClient* qn = findAdjacentClient(q, qEdge, backward);
            // Level sides finish the line where either has no further window, or where both would
            // pass into another area.
            if (!rn || !qn || (rn->layout.area != r->layout.area && qn->layout.area != q->layout.area)) return true;
            extendR = !backward;
        } else {
            // The side that reaches less far in the walking direction is extended.
            extendR = backward ? re > qe : re < qe;
        }
        WindowClient*& side = extendR ? r : q;
        WindowClient* next = findAdjacentClient(side, extendR ? rEdge : qEdge, backward);
        // One side is shorter and cannot be continued, so moving the edges would tear the layout;
        // the press is refused.
        if (!next) return false;
        side = next;
        dragList.push_back(next);
        dragEdges.push_back(extendR ? rEdge : qEdge);
    }
    return false;
}

bool DockLayout::extendSeparator() { return extendSeparatorEnd(true) && extendSeparatorEnd(false); }

bool DockLayout::pressSeparator(int32_t x, int32_t y) {
    if (!hitTestSeparator(x, y)) return false;
    if (extendSeparator()) return true;
    endDrag();
    return false;
}

// dx and dy are the offset from the press, not from the last call, because the new position is
// counted from pressPosition, which a plain move leaves unchanged.
DockLayout::DragResult DockLayout::drag(int32_t dx, int32_t dy) {
    if (dragList.size() < 2) return DragResult::None;
    float extent = float(vertical ? W : H);
    if (extent <= 0) return DragResult::None;
    float c = float(vertical ? dx : dy) / extent;
    float d = pressPosition + c, e = float(kLeastSize) / extent;
    auto farEdge = [this](size_t i) { return dragList[i]->layout.edge((dragEdges[i] + 2) % 4); };
    // Two windows of one area may change places. With the line at 0.5, the first window starting
    // at 0.2 and a least size of 0.05, a position of 0.3 moves the line, 0.22 is blocked and 0.1
    // swaps.
    if (dragList.size() == 2 && dragList[0]->layout.area == dragList[1]->layout.area) {
        float f = c < 0 ? farEdge(0) : farEdge(1);
        bool allowed = c < 0 ? d >= f + e : d <= f - e;
        if (!allowed) {
            bool passed = c < 0 ? d < f : d > f;
            if (passed) return swapClients(c < 0);
            return DragResult::Blocked;
        }
    }
    for (size_t i = 0; i < dragList.size(); ++i) {
        float f = farEdge(i);
        if (c < 0 && f < pressPosition) d = std::max(d, f + e);
        if (c > 0 && f > pressPosition) d = std::min(d, f - e);
    }
    float applied = d - pressPosition;
    // A window already below the least size can push the limit back past the press position; the
    // line then stays put rather than moving against the mouse.
    if (applied == 0 || (applied < 0) != (c < 0)) return DragResult::None;
    for (size_t i = 0; i < dragList.size(); ++i) dragList[i]->layout.edge(dragEdges[i]) = d;
    return DragResult::Moved;
}

DockLayout::DragResult DockLayout::swapClients(bool towardSmaller) {
    WindowClient* second = dragList[1];
    auto sorted = sortedAreaClients(second->layout.area);
    size_t i = size_t(std::find(sorted.begin(), sorted.end(), second) - sorted.begin());
    // Going forward, the second window trades with its successor in the area, so there has to be
    // one.
    if (!towardSmaller && i + 1 >= sorted.size()) return DragResult::Blocked;
    // Undoes earlier moves of this drag, so the windows trade the places they had at the press.
    for (size_t k = 0; k < dragList.size(); ++k) dragList[k]->layout.edge(dragEdges[k]) = pressPosition;
    WindowClient* other = towardSmaller ? dragList[0] : sorted[i + 1];
    std::swap(second->layout.left, other->layout.left);
    std::swap(second->layout.top, other->layout.top);
    std::swap(second->layout.right, other->layout.right);
    std::swap(second->layout.bottom, other->layout.bottom);
    // The moved client's leading edge now lies on another boundary: the drag goes on there.
    Rect moved = pixelRect(second->layout);
    int32_t x = vertical ? moved.x - 1 : moved.x + moved.w / 2;
    int32_t y = vertical ? moved.y + moved.h / 2 : moved.y - 1;
    if (pressSeparator(x, y) && dragList.size() == 2 && dragList[0]->layout.area == dragList[1]->layout.area) {
        // pressPosition now belongs to this point, so the offsets passed to drag have to count
        // from here.
        continueX = x;
        continueY = y;
        return DragResult::Swapped;
    }
    // No line between two windows of one area was found there, as when the moved window now comes
    // first in it; the swap itself stands.
    endDrag();
    return DragResult::Cancelled;
}

}  // namespace Window
