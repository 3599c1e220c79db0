/*
 * Places, draws and operates the handles that effects show over the preview picture. layoutAnchors
 * turns the items into screen points and collects those with an effect in interactive_, whose
 * pointers lead into items, so it has to run again after items changes and before the next hit
 * test. Mouse moves pick the hovered item, and a press starts a drag from it. The drag keeps
 * events made from the items and sends them to the effects with new offsets for every move. One
 * undo step spans the drag, opened at its start and committed at its end.
 */
#include "ui/timeline/AnchorControl.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "media/Direct2DService.h"
#include "media/ResourceService.h"
#include "media/SvgDash.h"
#include "project/EditService.h"
#include "project/EffectManager.h"
#include "project/Layer.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/timeline/EditLayerHeaderControl.h"
#include "window/Shortcut.h"
#include "window/StyleBitmapLookup.h"
#include "window/ToolTips.h"

namespace Anchor {
namespace {

// GetKeyState sets the top bit of its short result while the key is down, which makes the value
// negative.
bool ctrlHeld() { return GetKeyState(VK_CONTROL) < 0; }
bool shiftHeld() { return GetKeyState(VK_SHIFT) < 0; }

// Compares by identity; without a scene or an object the answer is false.
bool selected(const Edit::Scene* scene, const Edit::Object* object) {
    if (!scene || !object) return false;
    const auto& list = scene->selection.objects;
    return std::any_of(list.begin(), list.end(), [&](const auto& o) { return o.get() == object; });
}

Undo::UndoService* undo() { return System::Singleton<Undo::UndoService>::instance(); }

D2D1_POINT_2F at(const std::array<float, 2>& p, float ox, float oy) { return D2D1::Point2F(p[0] + ox, p[1] + oy); }

}  // namespace

// A control destroyed in mid-drag still closes the undo step; left open, it would take in later
// edits.
AnchorControl::~AnchorControl() {
    if (dragMode_ != kNoDrag) {
        dragEvents_.clear();
        dragMode_ = kNoDrag;
        if (Undo::UndoService* u = undo(); u && u->isStepOpen()) u->commit();
    }
}

Edit::EditService* AnchorControl::edit() const { return System::Singleton<Edit::EditService>::instance(); }

// ---- layout

void AnchorControl::layoutAnchors() {
    // The view is reduced to its centre and half sizes: 0 to 1920 by 0 to 1080 gives the centre
    // 960, 540 and the halves 960 and 540. The floor of one pixel keeps an empty view from scaling
    // everything to zero. The vertical half is handed over negated, as screen y grows downwards.
    const float l = view.left, t = view.top, r = view.right, b = view.bottom;
    const float cx = (l + r) * 0.5f, cy = (t + b) * 0.5f;
    const float sx = std::max(1.0f, r - l) * 0.5f, sy = std::max(1.0f, b - t) * 0.5f;
    interactive_.clear();
    snapTargets.clear();
    float stack = 0;
    for (AnchorItem& item : items) {
        if (item.flags & kScreenFixed) {
            // The second point holds the button's size in pixels.
            const float width = item.points.size() >= 2 ? item.points[1][0] : 0;
            const float height = item.points.size() >= 2 ? item.points[1][1] : 0;
            // Buttons hang in the top right corner of the part of the view that lies inside the
            // control, so they stay reachable when the picture is zoomed beyond it. Each starts
            // below the one before: with heights of 32 the tops are 0, 32 and 64.
            const float right = std::min(r, float(fullRect().w));
            const float top = std::max(t, 0.0f) + stack;
            item.screen = {{right - width, top}, {right, top + height}};
            item.screenCenter = {right - width / 2, top + height / 2};
            item.screenRadius = 0;
            stack += height;
        } else {
            item.updateScreenPoints(cx, cy, sx, -sy);
        }
        // An item without an effect is drawn but can be neither hovered nor dragged.
        if (item.effect) interactive_.push_back(&item);
        if (item.flags & kSnapGuide)
            for (const auto& p : item.snapPoints) snapTargets.push_back({item.object.get(), p[0], p[1]});
    }
    // Two more targets at opposite corners, (1, 1) and (-1, -1), belong to no object and are there
    // whatever the items are.
    snapTargets.push_back({nullptr, 1, 1});
    snapTargets.push_back({nullptr, -1, -1});
    // The old pointer may lead to an item that no longer exists, so the hovered anchor is looked
    // up anew by effect, id and flags. The remembered effect pointer is compared and never
    // followed. If nothing matches, the hover ends.
    hovered_ = nullptr;
    if (!hoveredEffect_) return;
    for (AnchorItem* item : interactive_)
        if (item->effect.get() == hoveredEffect_ && item->id == hoveredId_ && item->flags == hoveredFlags_) {
            hovered_ = item;
            return;
        }
    clearHoverAnchor();
}

// ---- drawing

ID2D1Brush* AnchorControl::getAnchorBrush(const AnchorItem& item) {
    // Ids below kCurrentValueId are section numbers. With section 1 shown, item 1 takes the "in"
    // colour and, in view mode 2, item 2 the "out" colour.
    if ((item.type == kLargePoint || item.type == kPolygon) && item.id < kCurrentValueId) {
        // The object setting window's section is the focus object's shown section.
        if (item.id == currentSection) return brush("AnchorIn");
        if (currentSection >= 0 && sectionViewMode == 2 && item.id == currentSection + 1) return brush("AnchorOut");
        return brush("Anchor");
    }
    // The axes are tested in the order X, Y, Z, so an item with several axis flags takes the first
    // one's colour.
    if (item.type == kHandle) {
        if (item.flags & kAxisX) return brush("HandleX");
        if (item.flags & kAxisY) return brush("HandleY");
        if (item.flags & kAxisZ) return brush("HandleZ");
    }
    return brush("Anchor");
}

void AnchorControl::drawAnchors() {
    if (items.empty()) return;
    DrawScope scope(*this);
    if (!scope) return;
    // Pointers are sorted instead of the items, because interactive_ and hovered_ point into items
    // and its order must stay.
    std::vector<const AnchorItem*> order;
    order.reserve(items.size());
    for (const AnchorItem& item : items)
        if (!(item.flags & kHidden)) order.push_back(&item);
    // Higher type values are painted later and so lie on top. The stable sort keeps the items' own
    // order within a type.
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->type < b->type; });
    const Edit::Scene* scene = edit() ? edit()->currentScene.get() : nullptr;
    const bool hideOthers = edit() && edit()->settings().mouseHoverHideOtherAnchor && hovered_;
    ID2D1StrokeStyle* dash = Resource::ResourceService::Get().strokeStyleList.get(Resource::StrokeStyleList::kDotted);
    for (const AnchorItem* item : order) {
        const bool whole = item->id == kCurrentValueId;
        // This test comes before the two that skip items, so the anchor of a selected object is
        // shown even if it is marked for hover or another owner's anchor is hovered.
        if (whole && (item->flags & kObjectAnchor) && selected(scene, item->object.get())) {
            drawAnchorItem(*item, brush("AnchorSelect"), 2.2f, nullptr, false);
            continue;
        }
        if (item->flags & kHoverOnly) continue;
        // Anchors with the hovered item's owner key stay visible, as do the screen buttons.
        if (hideOthers && !(item->flags & kScreenFixed) && item->ownerKey != hovered_->ownerKey) continue;
        drawAnchorItem(*item, getAnchorBrush(*item), 1.2f, whole ? nullptr : dash, false);
    }
    // The hovered item is painted once more over everything else, in a thicker line and without
    // dashes.
    if (AnchorItem* h = hovered_) {
        ID2D1Brush* b = brush("AnchorHover");
        if (h->type == kHandle && (h->flags & kAxisX)) b = brush("HandleXHover");
        else if (h->type == kHandle && (h->flags & kAxisY)) b = brush("HandleYHover");
        else if (h->type == kHandle && (h->flags & kAxisZ)) b = brush("HandleZHover");
        else if (h->id == kCurrentValueId && selected(scene, h->object.get())) b = brush("AnchorSelect");
        drawAnchorItem(*h, b, 2.2f, nullptr, true);
    }
}

// Most shapes are drawn twice, first in the edge colour and then slightly narrower in their own.
// The 0.6 difference in width leaves a rim of 0.3 pixels on either side, which keeps the line
// readable on a picture of similar colour.
void AnchorControl::drawAnchorItem(const AnchorItem& item, ID2D1Brush* b, float w, ID2D1StrokeStyle* stroke,
                                   bool highlighted) {
    ID2D1RenderTarget* t = drawing().target();
    if (!t || !b || item.screen.empty()) return;
    ID2D1Brush* edge = brush("AnchorEdge");
    const float ox = 0, oy = 0;  // the draw scope's origin is the control's corner
    const auto& s = item.screen;
    auto circle = [&](const std::array<float, 2>& p, float radius, ID2D1Brush* with, float width, ID2D1StrokeStyle* st) {
        if (with) t->DrawEllipse(D2D1::Ellipse(at(p, ox, oy), radius, radius), with, width, st);
    };
    auto disc = [&](const std::array<float, 2>& p, float radius, ID2D1Brush* with) {
        if (with) t->FillEllipse(D2D1::Ellipse(at(p, ox, oy), radius, radius), with);
    };
    auto segment = [&](size_t i, size_t j, ID2D1Brush* with, float width, ID2D1StrokeStyle* st) {
        if (with) t->DrawLine(at(s[i], ox, oy), at(s[j], ox, oy), with, width, st);
    };
    switch (item.type) {
    case kImage:
        if (s.size() < 2) return;
        // A highlighted button gets just a frame; its picture belongs to the pass without
        // highlight.
        if (highlighted) {
            const D2D1_RECT_F r = D2D1::RectF(s[0][0] + ox, s[0][1] + oy, s[1][0] + ox, s[1][1] + oy);
            if (edge) t->DrawRectangle(r, edge, 2.8f);
            t->DrawRectangle(r, b, 2.2f);
        } else if (ID2D1Bitmap* picture = item.getImageBitmap(
                       [this](int32_t resource) { return Window::findStyleBitmap(bitmaps(), resource); })) {
            const D2D1_RECT_F r = D2D1::RectF(s[0][0] + ox, s[0][1] + oy, s[1][0] + ox, s[1][1] + oy);
            t->DrawBitmap(picture, r, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        } else {
            // A program without the icons: an outlined square keeps the button visible.
            const D2D1_RECT_F r = D2D1::RectF(s[0][0] + ox + 2, s[0][1] + oy + 2, s[1][0] + ox - 2, s[1][1] + oy - 2);
            if (edge) t->FillRectangle(r, edge);
            t->DrawRectangle(r, b, 1.5f);
        }
        return;
    case kCross:
    case kColorCross: {
        auto cross = [&](ID2D1Brush* with, float width) {
            if (!with) return;
            const D2D1_POINT_2F c = at(s[0], ox, oy);
            if (item.type == kCross) {
                t->DrawLine({c.x - 8, c.y}, {c.x + 8, c.y}, with, width);
                t->DrawLine({c.x, c.y - 8}, {c.x, c.y + 8}, with, width);
            }
            t->DrawEllipse(D2D1::Ellipse(c, 4, 4), with, width);
        };
        cross(edge, 2.8f);
        if (item.type == kColorCross && item.hasColor) {
            ID2D1SolidColorBrush* own = nullptr;
            const uint32_t c = item.color;
            // The colour is packed as 0xRRGGBB: 0xFF8000 becomes 1.0, 0.502 and 0. The brush lives
            // for this one drawing and is released below; if it cannot be made it stays null and
            // the cross shows its edge alone.
            t->CreateSolidColorBrush(D2D1::ColorF(((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f), &own);
            cross(own, 2.2f);
            if (own) own->Release();
        } else {
            cross(b, 2.2f);
        }
        return;
    }
    case kHandle:
        if (s.size() < 2) return;
        // Both edge parts go down before the coloured ones, so that the rim of the disc does not
        // cut through the line where they meet.
        segment(0, 1, edge, 2.8f, nullptr);
        disc(s[1], 5.3f, edge);
        segment(0, 1, b, 2.2f, nullptr);
        disc(s[1], 5.0f, b);
        return;
    case kCorner: {
        const D2D1_RECT_F r = D2D1::RectF(s[0][0] + ox - 6, s[0][1] + oy - 6, s[0][0] + ox + 6, s[0][1] + oy + 6);
        if (highlighted) {
            t->FillRectangle(r, b);
        } else {
            if (edge) t->DrawRectangle(r, edge, w + 0.6f);
            t->DrawRectangle(r, b, w);
        }
        return;
    }
    case kPoint:
    case kSmallPoint:
    case kLargePoint: {
        const float radius = item.type == kPoint ? 20.0f : item.type == 7 ? 10.0f : 36.0f;
        circle(s[0], radius, edge, w + 0.6f, nullptr);
        if (!stroke) {
            circle(s[0], radius, b, w, nullptr);
            return;
        }
        // strokeFigures takes lists of points, so a dashed circle becomes a polygon of 72 corners,
        // 5 degrees apart. At a radius of 36 a side is about 3.1 pixels long, short enough to look
        // round.
        std::vector<D2D1_POINT_2F> round(72);
        const D2D1_POINT_2F c = at(s[0], ox, oy);
        for (size_t i = 0; i < round.size(); ++i) {
            const float a = float(i) * 6.2831853f / float(round.size());
            round[i] = {c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
        }
        strokeFigures({round}, true, b, w, stroke);
        return;
    }
    case kPolygon:
        // Each corner is joined to the one before it, and index 0 to the last, which closes the
        // outline: four points give the sides 3-0, 0-1, 1-2 and 2-3.
        for (size_t i = 0; i < s.size(); ++i) segment((i + s.size() - 1) % s.size(), i, edge, w + 0.6f, nullptr);
        // Each side its own figure: the dash pattern starts again at every corner.
        figures_.clear();
        for (size_t i = 0; i < s.size(); ++i) figures_.push_back({at(s[(i + s.size() - 1) % s.size()], ox, oy), at(s[i], ox, oy)});
        strokeFigures(figures_, false, b, w, stroke);
        return;
    case kColorPolyline:
    case kPolyline: {
        ID2D1SolidColorBrush* own = nullptr;
        ID2D1Brush* line = brush("AnchorLine");
        if (item.type == kColorPolyline) {
            const uint32_t c = item.color;
            t->CreateSolidColorBrush(D2D1::ColorF(((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f), &own);
            // If the brush could not be made, line is null and strokeFigures draws nothing; the
            // edge is still seen.
            line = own;
        }
        const float ew = item.type == kPolyline ? 2.8f : w + 0.6f, lw = item.type == kPolyline ? 2.2f : w;
        for (size_t i = 1; i < s.size(); ++i) segment(i - 1, i, edge, ew, nullptr);
        figures_.clear();
        for (size_t i = 1; i < s.size(); ++i) figures_.push_back({at(s[i - 1], ox, oy), at(s[i], ox, oy)});
        strokeFigures(figures_, false, line, lw, item.type == kPolyline ? nullptr : stroke);
        if (own) own->Release();
        return;
    }
    case kDots:
        disc(s[0], 3.3f, edge);
        disc(s[0], 3.0f, b);
        return;
    case kGridLine:
        if (s.size() >= 2) segment(0, 1, brush("GridLine"), 1.0f, nullptr);
        return;
    default: return;
    }
}

void AnchorControl::strokeFigures(const std::vector<std::vector<D2D1_POINT_2F>>& figures, bool closed, ID2D1Brush* b,
                                  float width, ID2D1StrokeStyle* stroke) {
    ID2D1RenderTarget* t = drawing().target();
    if (!t || !b) return;
    // Draws the figures side by side with the given style, or undashed with null. This is also the
    // way out whenever the dashes cannot be cut below.
    auto solid = [&](ID2D1StrokeStyle* style) {
        for (const auto& points : figures) {
            for (size_t i = 1; i < points.size(); ++i) t->DrawLine(points[i - 1], points[i], b, width, style);
            // Two points are already joined by their one line, so closing starts at three.
            if (closed && points.size() > 2) t->DrawLine(points.back(), points.front(), b, width, style);
        }
    };
    // Dash lengths can be read back from a custom style; any other style, or none, counts as 0 and
    // is passed to the line calls as it is.
    const UINT32 count = stroke && stroke->GetDashStyle() == D2D1_DASH_STYLE_CUSTOM ? stroke->GetDashesCount() : 0;
    if (count == 0 || Media::SvgDash::strokesDrawDashes()) return solid(stroke);
    // The pattern is in stroke widths; the cut takes lengths.
    std::vector<float> dashes(count);
    stroke->GetDashes(dashes.data(), count);
    // A pattern of 2 on and 3 off at a width of 1.2 becomes 2.4 and 3.6 pixels. The offset is
    // scaled in the same way below.
    for (float& d : dashes) d *= width;
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
    Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(Media::Direct2DService::Get().factory()->CreatePathGeometry(&path)) || FAILED(path->Open(&sink)))
        return solid(nullptr);
    const bool cut = Media::SvgDash::cutDashes(sink.Get(), figures, std::vector<bool>(figures.size(), closed), dashes,
                                               stroke->GetDashOffset() * width);
    // The sink is closed before the result of the cut is looked at, since a path geometry cannot
    // be used until its sink is closed.
    if (FAILED(sink->Close()) || !cut) return solid(nullptr);
    // The gaps are already missing from the path, so it is stroked without a style, and all
    // figures go out in one call.
    t->DrawGeometry(path.Get(), b, width);
}

// ---- hit testing

AnchorItem* AnchorControl::findAnchorAt(int32_t x, int32_t y) {
    // Among the items under the pointer the lower type value wins, then the smaller distance, then
    // the focus object's item, then the lower id. If all are equal, the earlier item stays.
    const Edit::Scene* scene = edit() ? edit()->currentScene.get() : nullptr;
    const Edit::Object* focus = scene ? scene->focus.get() : nullptr;
    AnchorItem* best = nullptr;
    float bestDistance = 0;
    for (AnchorItem* item : interactive_) {
        if ((item->flags & kNoHit) || !item->hitTest(x, y)) continue;
        const float dx = item->screenCenter[0] - float(x), dy = item->screenCenter[1] - float(y);
        // The squared distance to the centre plus twice the radius favours small anchors inside
        // large ones. At a common centre, radius 10 scores 20 and beats radius 20 with 40; one 3
        // pixels off with radius 10 scores 9 + 20 = 29 and still wins.
        const float distance = dx * dx + dy * dy + 2 * item->screenRadius;
        if (best) {
            if (item->type != best->type) {
                if (item->type > best->type) continue;
            } else if (distance != bestDistance) {
                if (distance > bestDistance) continue;
            } else {
                const bool f = item->object.get() == focus, bf = best->object.get() == focus;
                if (f != bf) {
                    if (!f) continue;
                } else if (item->id >= best->id) {
                    continue;
                }
            }
        }
        best = item;
        bestDistance = distance;
    }
    return best;
}

AnchorItem* AnchorControl::findViewAnchor() {
    return findAnchor([](const AnchorItem& item) { return item.type == kWholeView; });
}

// The pointers lead into items and hold until the items change.
std::vector<AnchorItem*> AnchorControl::filterAnchors(const std::function<bool(const AnchorItem&)>& predicate) {
    std::vector<AnchorItem*> found;
    for (AnchorItem* item : interactive_)
        if (predicate(*item)) found.push_back(item);
    return found;
}

AnchorItem* AnchorControl::findAnchor(const std::function<bool(const AnchorItem&)>& predicate) {
    for (AnchorItem* item : interactive_)
        if (predicate(*item)) return item;
    return nullptr;
}

// ---- hover, clicks and drags

bool AnchorControl::setHoverAnchor(AnchorItem* item) {
    if (item == hovered_) return false;
    hovered_ = item;
    // Besides the pointer, the effect, id and flags are noted, by which layoutAnchors finds the
    // item again. The result tells the caller whether a repaint is due.
    hoveredEffect_ = item ? item->effect.get() : nullptr;
    hoveredId_ = item ? item->id : 0;
    hoveredFlags_ = item ? item->flags : 0;
    return true;
}

void AnchorControl::clearHoverAnchor() {
    hovered_ = nullptr;
    hoveredEffect_ = nullptr;
    hoveredId_ = 0;
    hoveredFlags_ = 0;
}

AnchorEvent AnchorControl::eventFor(const AnchorItem& item, int32_t kind) const {
    AnchorEvent e = AnchorEvent::fromItem(item, kind);
    // The size is at least 1, so a receiver can divide by it even when the view is empty.
    e.previewWidth = std::max(1, int32_t(view.right - view.left));
    e.previewHeight = std::max(1, int32_t(view.bottom - view.top));
    // The event points to the live lists and does not copy them, so during a drag an effect sees
    // the anchors and guides of the latest layout.
    e.frameAnchors = &items;
    e.snapGuides = &snapTargets;
    if (item.flags & kAxisHandle) e.factor = item.handleLength;
    return e;
}

// False when the event has no effect, otherwise the effect's own answer. beginDrag relies on it to
// tell whether a double click was used up.
bool AnchorControl::sendEvent(AnchorEvent& event) { return event.effect && event.effect->anchorEvent(event); }

void AnchorControl::openDragStep(const AnchorItem& item) {
    Undo::UndoService* u = undo();
    if (!u) return;
    // Called once for each dragged anchor; the first call opens the step and the others add their
    // effects to it, so one undo takes back the whole drag. It must run before the first drag
    // event changes a value.
    if (!u->isStepOpen()) u->openStep();
    if (item.effect) u->pushEffectUpdate(item.effect);
    // The corners of an object's size change its input's "サイズ" too, wherever the output
    // stands in the chain (filters follow it).
    if ((item.flags & kInputSize) && item.object && !item.object->effects.empty()) {
        const auto& input = item.object->effects.front();
        // Skipped when the input is the dragged effect itself, which was recorded above.
        if (input != item.effect && input->kind == Effect::kKindInput) u->pushEffectUpdate(input);
    }
}

void AnchorControl::beginDrag(int32_t x, int32_t y, int32_t button, AnchorItem* item) {
    // Pressing the other button during a drag changes nothing.
    if (dragMode_ != kNoDrag) return;
    lastX_ = lastY_ = 0;
    auto* mouse = System::Singleton<Window::WindowMouseService>::instance();
    using Cursor = Window::WindowMouseService::Cursor;
    if (!item) {
        // The mouse is captured even without an anchor, but dragMode_ stays at kNoDrag, so
        // dragMove and endDrag do nothing.
        if (mouse) mouse->beginCapture(x, y, Cursor::SizeAll);
        return;
    }
    // The right button goes straight into its own kind of drag, with no click event and no change
    // of focus or selection.
    if (button == 2) {
        dragEvents_.push_back(eventFor(*item, AnchorEvent::kRightDrag));
        if (mouse) mouse->beginCapture(x, y, Cursor::SizeAll);
        dragMode_ = kRightDrag;
        openDragStep(*item);
        return;
    }
    AnchorEvent e = eventFor(*item, AnchorEvent::kClick);
    // Such an anchor acts as a button: it gets its click, and neither capture nor undo step
    // follows.
    if (item->flags & kClickOnly) {
        sendEvent(e);
        return;
    }
    Edit::EditService* service = edit();
    const bool second = mouse && mouse->doubleClick();
    const bool ctrl = ctrlHeld();
    if (service && !ctrl && item->object) {
        const bool single = service->settings().singleClickFocusAnchorObject != 0;
        // The focus moves on exactly one of the two presses: on the first when the setting asks
        // for single clicks, on the second when it does not. Ctrl leaves the focus alone.
        if (single != second) service->setFocusObject(item->object);
    }
    if (second) {
        e.kind = AnchorEvent::kDoubleClick;
        // An effect that handles the double click ends the matter here; otherwise the press goes
        // on as an ordinary drag.
        if (sendEvent(e)) return;
    } else {
        if ((item->flags & kObjectAnchor) && service && item->object) {
            if (ctrl && selected(service->currentScene.get(), item->object.get())) service->setClickObject(item->object);
            service->clickObject(this, item->object, service->settings().clickAnchorObjectSelectGroup != 0);
        }
        e.kind = AnchorEvent::kClick;
        sendEvent(e);
    }
    if (mouse) mouse->beginCapture(x, y, Cursor::SizeAll);
    const Edit::Scene* scene = service ? service->currentScene.get() : nullptr;
    // With two or more objects selected, dragging an object anchor moves them together. Each takes
    // part with its current-value anchor, and a pressed section anchor is not dragged by itself.
    if (scene && scene->selection.objects.size() >= 2 && (item->flags & kObjectAnchor)) {
        const auto taken = filterAnchors([&](const AnchorItem& a) {
            return (a.flags & kObjectAnchor) && a.id == kCurrentValueId && selected(scene, a.object.get());
        });
        if (taken.empty()) return;
        dragMode_ = kLeftDrag;
        for (AnchorItem* a : taken) {
            dragEvents_.push_back(eventFor(*a, AnchorEvent::kDrag));
            openDragStep(*a);
        }
        return;
    }
    dragEvents_.push_back(eventFor(*item, AnchorEvent::kDrag));
    dragMode_ = kLeftDrag;
    openDragStep(*item);
}

void AnchorControl::dragMove(int32_t x, int32_t y) {
    if (dragMode_ == kNoDrag || !edit()) return;
    // x and y are distances from the press and not positions. They are kept before Shift is
    // applied, so that the arrow keys continue from the true offset.
    lastX_ = x, lastY_ = y;
    int32_t cx = x, cy = y;
    // Shift keeps the larger direction: (12, -5) becomes (12, 0). When both are equal, the
    // horizontal one stays.
    if (shiftHeld()) {
        if (std::abs(cx) < std::abs(cy)) cx = 0;
        else cy = 0;
    }
    Edit::UpdateSection section(*edit());
    section.panelValues = 1;
    section.timeControlWindow = 1;
    section.colorWindow = 1;
    section.objectChanged = 1;
    for (AnchorEvent& e : dragEvents_) {
        const int32_t ux = (e.flags & kRawOffset) ? x : cx, uy = (e.flags & kRawOffset) ? y : cy;
        // The step is the change since the last event, so it must be taken before dragX and dragY
        // are overwritten: from 10 to 14 the step is 4 and the total 14. Events flagged kRawOffset
        // ignore Shift.
        e.stepX = ux - e.dragX, e.stepY = uy - e.dragY;
        e.dragX = ux, e.dragY = uy;
        sendEvent(e);
    }
    section.close();
}

void AnchorControl::dragKey(int32_t code) {
    if (dragMode_ == kNoDrag || !edit()) return;
    Edit::UpdateSection section(*edit());
    section.panelValues = 1;
    section.timeControlWindow = 1;
    section.colorWindow = 1;
    section.objectChanged = 1;
    for (const AnchorEvent& e : dragEvents_) {
        // The key goes out on a copy, so the stored event remains a drag event for the next move.
        AnchorEvent copy = e;
        copy.kind = AnchorEvent::kKey;
        copy.key = code;
        sendEvent(copy);
    }
    section.close();
}

// Harmless when no drag is running, so anchorCaptureEnd can call it after any capture.
void AnchorControl::endDrag() {
    if (dragMode_ == kNoDrag) return;
    dragEvents_.clear();
    dragMode_ = kNoDrag;
    if (Undo::UndoService* u = undo(); u && u->isStepOpen()) u->commit();
}

void AnchorControl::showAnchorToolTip() {
    AnchorItem* h = hovered_;
    if (!h || !(h->flags & kTip) || !h->object || h->object->layer == -1 || !h->effect) return;
    std::wstring text;
    // Special anchors have a fixed text, which comes before the usual "layer : name" tip.
    if (h->id == kClippingIconId) {
        text = L"クリッピングオブジェクトの視覚化";
    } else if (h->id == kCameraIconId) {
        text = L"カメラ制御の視点モードを切り替え\n緑色:カメラ視点\n白色:カメラ視点(編集不可)\n灰色:編集用視点(自由移動)";
    } else if (h->flags & kSizeHandle) {
        text = (h->flags & kInputSize) ? L"サイズの変更" : L"拡大率の変更";
    }
    if (!text.empty()) {
        POINT p;
        GetCursorPos(&p);
        p.y += GetSystemMetrics(SM_CYCURSOR);
        Window::ToolTips::show(p, text, 0);
        return;
    }
    const Edit::Object& o = *h->object;
    std::wstring name;
    const auto& chain = o.effects;
    const bool first = !chain.empty() && chain.front() == h->effect;
    // The first effect and the output stand for the object as a whole and show its name; an effect
    // in between shows its own. For an object without a name the first effect's name is used, or
    // the second's when the first is the filter object's marker.
    if (!first && h->effect->kind != Effect::kKindOutput) {
        name = h->effect->getDisplayName();
    } else if (!o.name.empty()) {
        name = o.name;
    } else if (!chain.empty()) {
        const bool filterObject = chain.size() >= 2 && std::wcscmp(chain.front()->name, Edit::kFilterObjectName) == 0;
        name = chain[filterObject ? 1 : 0]->getDisplayName();
    }
    std::wstring layer;
    if (edit() && edit()->currentScene) {
        const auto& record = edit()->currentScene->getLayerObjectList(o.layer);
        if (record.layer) layer = Component::EditLayerHeaderControl::displayName(*record.layer, o.layer);
    }
    Window::ToolTips::showAtCursor(layer + L" : " + name, 0);
}

// ---- the pointer as the picture control hands it on

void AnchorControl::anchorMouseMove(int32_t x, int32_t y) {
    // Repaints when the hovered anchor changes and not for every move.
    if (setHoverAnchor(findAnchorAt(x, y))) {
        repaint();
        if (hovered_) trackMouseEvent();
    }
}

void AnchorControl::anchorMouseLeave() {
    if (!hovered_) return;
    clearHoverAnchor();
    repaint();
}

void AnchorControl::anchorLButtonDown(int32_t x, int32_t y) {
    AnchorItem* item = hovered_;
    if (item && ctrlHeld()) {
        // With Ctrl held, an anchor with an id above kCurrentValueId counts as no anchor, and a
        // section's anchor is replaced by the current-value anchor of the same object and effect,
        // so the whole value is dragged instead of one section's.
        if (item->id > kCurrentValueId) {
            item = nullptr;
        } else if (item->id < kCurrentValueId) {
            const AnchorItem* section = item;
            item = findAnchor([&](const AnchorItem& a) {
                return a.object == section->object && a.effect == section->effect && a.id == kCurrentValueId;
            });
        }
    }
    if (item) {
        beginDrag(x, y, 1, item);
        return;
    }
    auto* mouse = System::Singleton<Window::WindowMouseService>::instance();
    // A double click beside the anchors focuses the object whose anchor covers the whole view, if
    // there is one.
    if (mouse && mouse->doubleClick())
        if (AnchorItem* v = findViewAnchor(); v && v->object && edit()) edit()->setFocusObject(v->object);
}

// The right button takes the view's anchor whatever lies under the pointer; without one, beginDrag
// just captures the mouse.
void AnchorControl::anchorRButtonDown(int32_t x, int32_t y) { beginDrag(x, y, 2, findViewAnchor()); }

bool AnchorControl::anchorDragKey(UINT key) {
    if (dragMode_ == kNoDrag) return false;
    const int32_t code = [&] {
        auto* shortcuts = System::Singleton<Window::Shortcut>::instance();
        return shortcuts ? shortcuts->getKeyCommand(key) : 0;
    }();
    // Shortcut commands are looked at first, so an arrow key bound to one of these codes does not
    // nudge. False means that the key was not used.
    switch (code) {
    case 98: case 100: case 102: case 104: case 106: case 107: case 109: case 111:
        dragKey(code);
        return true;
    default: break;
    }
    switch (key) {
    // An arrow key repeats the last offset moved by one pixel, through dragMove, so Shift and the
    // step calculation apply as they do for the mouse.
    case VK_LEFT: dragMove(lastX_ - 1, lastY_); return true;
    case VK_UP: dragMove(lastX_, lastY_ - 1); return true;
    case VK_RIGHT: dragMove(lastX_ + 1, lastY_); return true;
    case VK_DOWN: dragMove(lastX_, lastY_ + 1); return true;
    default: return false;
    }
}

void AnchorControl::anchorCaptureEnd() {
    // The drag is closed first, so its undo step is committed before the selection is touched.
    endDrag();
    if (edit()) edit()->toggleSelectObject(this);
    POINT p;
    GetCursorPos(&p);
    // The anchors may have moved under a resting pointer, so the hover is found again from the
    // real cursor position, converted from the screen to the window and then to this control.
    ScreenToClient(window(), &p);
    anchorMouseMove(p.x - fullRect().x, p.y - fullRect().y);
}

}  // namespace Anchor
