#pragma once
// The curve editor of the time-control setting window: the Bézier time curve of a number item
// (time 0..1 across, value 0..1 up) through control points with symmetric handles, kept as the
// item's curve list (empty: the straight line; 4 values: the two end handles; 4 per point).
#include <cstdint>
#include <memory>
#include <vector>

#include "media/ResourceService.h"
#include "ui/setting/SettingTarget.h"
#include "window/WindowControlRenderTarget.h"

namespace Component {

class EffectTimeSettingComponent;

class EffectTimeSettingControl : public Window::WindowControlRenderTarget, protected Resource::StrokeStyleResource {
public:
    struct ControlAnchor {
        double x = 0, y = 0, dx = 0, dy = 0;
        bool operator==(const ControlAnchor&) const = default;
    };
    using Anchors = std::vector<ControlAnchor>;
    enum Kind : int32_t { kNone = 0, kEndPoint = 1, kInnerPoint = 2, kInHandle = 3, kOutHandle = 4 };
    static constexpr int32_t kMargin = 10, kSnapPixels = 8, kHitPixels = 12;

    EffectTimeSettingControl(Window::WindowControl& parent, EffectTimeSettingComponent& window);
    ~EffectTimeSettingControl() override;

    // The points of a curve list; a list of another length gives the straight line.
    static Anchors anchorsFromParams(const std::vector<double>& params);
    static std::vector<double> paramsFromAnchors(const Anchors& anchors);
    // Appends a point at x (moved off occupied places) and sorts the points.
    static void insertAnchor(Anchors& anchors, double x, double y);
    // Keeps point i inside its neighbours and the unit square.
    static void limitAnchor(Anchors& anchors, size_t i);
    // The curve's value at time x.
    static double valueAt(const Anchors& anchors, double x);

    bool setTarget(const TimeTarget& next);
    bool clearTarget();
    void setControlAnchors(const std::vector<double>& params);
    // One edit: the points and the item (and its linked items) take the list.
    void applyControlAnchors(const std::vector<double>& params);
    void setFrame(int32_t frame);
    // Reloads the points after an edit elsewhere; drops a target that went away.
    void refresh();
    void addControlAnchor(double x, double y);
    void deleteControlAnchor();
    void copyParams();
    void pasteParams();

    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procLButtonUp(int32_t x, int32_t y) override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procCaptureEnd() override;
    void procContextMenu(int32_t x, int32_t y) override;
    void procPaint() override;
    void procMove() override;

    const TimeTarget& target() const { return target_; }
    const Anchors& anchors() const { return anchors_; }
    int32_t hoverKind() const { return hoverKind_; }
    int32_t hoverIndex() const { return hoverIndex_; }
    double cursor() const { return cursor_; }
    int32_t graphWidth() const { return std::max(fullRect().w - 2 * kMargin, 0); }
    int32_t graphHeight() const { return std::max(fullRect().h - 2 * kMargin, 0); }

private:
    void hitTest(int32_t x, int32_t y);
    void dragAnchor(int32_t a, int32_t b, bool shift);
    void snapAnchorX(ControlAnchor& point) const;
    void snapAnchorY(ControlAnchor& point, size_t index) const;
    // Stores the list into the item and its linked items, as one update section.
    void writeControlParams(const std::vector<double>* given);
    void moveCursorTo(int32_t px);
    bool targetValid() const;
    std::vector<double> sectionTimes() const;
    std::vector<double> sectionPositions() const;

    EffectTimeSettingComponent& window_;
    TimeTarget target_;
    Anchors anchors_;
    int32_t hoverKind_ = kNone, hoverIndex_ = -1;
    int32_t dragKind_ = kNone, dragIndex_ = -1;
    ControlAnchor dragStart_;
    bool cursorDrag_ = false;
    int32_t pressX_ = 0, pressY_ = 0, lastX_ = 0, lastY_ = 0;
    double cursor_ = -1;
    std::vector<double> copied_;
};

}  // namespace Component
