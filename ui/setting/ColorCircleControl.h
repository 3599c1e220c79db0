#pragma once
// The colour circle of the colour setting window: a hue ring around a saturation/value square.
// The ring and square are one CPU image, rebuilt only when the hue or the size changes, so drags
// inside the square only redraw the cached bitmap and the marks.
#include <cstdint>
#include <memory>

#include "media/ComResource.h"
#include "media/ImageBuffer.h"
#include "window/WindowControlRenderTarget.h"

namespace Component {

class EffectColorSettingComponent;

class EffectColorCircleControl : public Window::WindowControlRenderTarget {
public:
    // Sizes of the circle inside a control of min(width, height) = m. A square side below 2 has
    // no inner point to divide by, so such a circle counts as none (diameter 0).
    struct Geometry {
        int32_t diameter = 0, ringWidth = 0, squareSide = 0, squareOffset = 0;
        static Geometry of(int32_t width, int32_t height);
    };

    EffectColorCircleControl(Window::WindowControl& parent, EffectColorSettingComponent& window);
    ~EffectColorCircleControl() override;

    // The ring of fully saturated hues (hue φ + angle at the clockwise angle φ from the top) with
    // soft edges, and the square from white to the pure hue across and from full value to black
    // down; premultiplied R8G8B8A8, cleared to transparent elsewhere.
    static void buildRingImage(Media::ImageBuffer& image, const Geometry& geometry, float hue, int32_t angle);
    // 0 none, 1 ring, 2 square, for a point relative to the circle's box.
    int32_t hitZone(int32_t px, int32_t py) const;
    // The cached image is made again at the next paint (the reference angle changed).
    void markStale() { ringImageHue_ = -1; }

    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procLButtonUp(int32_t x, int32_t y) override;
    void procCaptureEnd() override;
    void procMouseLeave() override;
    void procPaint() override;
    void procMove() override;

    const Geometry& geometry() const { return geometry_; }
    int32_t originX() const { return x0_; }
    int32_t originY() const { return y0_; }
    int32_t hoverZone() const { return hoverZone_; }
    const Media::ImageBuffer& ringImage() const { return ringImage_; }
    // Builds the image when the hue or size changed; true when it did.
    bool updateRingImage();

private:
    void applyPosition(int32_t x, int32_t y);
    void endDrag();
    void setHover(int32_t zone);

    EffectColorSettingComponent& window_;
    Geometry geometry_;
    int32_t x0_ = 0, y0_ = 0;
    Media::ImageBuffer ringImage_;
    float ringImageHue_ = -1;
    int32_t ringImageAngle_ = -1;
    std::unique_ptr<Media::ComResource<ID2D1Bitmap>> bitmap_;
    int32_t dragMode_ = 0, hoverZone_ = 0;
    int32_t pressX_ = 0, pressY_ = 0, lastX_ = 0, lastY_ = 0;
};

}  // namespace Component
