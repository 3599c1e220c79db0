#pragma once
// Our own drawing of SVG files for Direct2D device contexts without SVG documents: parses the file
// with XmlLite (no DTD, no entities, nothing external fetched, nesting and element count bounded)
// and draws path and the basic shapes with fill, stroke, opacity, transform and viewBox as
// Direct2D geometries.
#include <d2d1_1.h>

#include <memory>
#include <string>
#include <vector>

namespace Media {

class SvgRenderer {
public:
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxElements = 20000;

    struct Paint {
        enum Type { kUnset, kNone, kColor, kOther };
        Type type = kUnset;
        D2D1_COLOR_F color{0, 0, 0, 1};
    };
    struct Element {
        std::wstring name;
        Paint fill, stroke;
        float strokeWidth = -1;  // -1: inherited
        float fillOpacity = -1, strokeOpacity = -1, opacity = 1;
        D2D1_MATRIX_3X2_F transform = D2D1::Matrix3x2F::Identity();
        std::vector<std::pair<std::wstring, std::wstring>> geometry;  // the shape's own attributes
        std::vector<Element> children;
    };

    // Reads the file; throws when it cannot be read or is not an SVG document.
    explicit SvgRenderer(const std::wstring& path);

    // All plain fill colours share one red, green and blue; the root gets an opaque white fill
    // when no colour but black was met.
    bool monochrome = true;
    // The root gives a width or a height.
    bool hasSize = false;
    // Gives every plain fill colour the colour's red, green and blue, keeping its own alpha.
    void setColor(const D2D1_COLOR_F& color);
    void setSize(float width, float height);
    // Draws into the context's target at the viewport size.
    void draw(ID2D1DeviceContext* context, float width, float height) const;

    Element root;
    float width = 0, height = 0;  // 0: not given
    bool hasViewBox = false;
    D2D1_RECT_F viewBox{};
};

}  // namespace Media
