#pragma once
// Our own drawing of SVG files for Direct2D device contexts without SVG documents: parses the file
// with XmlLite (no DTD, no entities, nothing external fetched, nesting and element count bounded),
// resolves presentation attributes, "style" attributes and simple <style> sheets (element, class
// and id selectors), and draws paths and the basic shapes with solid and gradient paints, strokes
// with dashes, caps, joins and miter limits, opacity, transforms, viewBox with preserveAspectRatio,
// <use> of elements and symbols, and clip paths, as Direct2D geometries, and <image> pictures
// (data URIs, or files beside the drawing) through the image service.
#include <d2d1_1.h>
#include <objidl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/SvgPaint.h"

namespace Media {

class SvgRenderer {
public:
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxElements = 20000;

    using Paint = SvgPaint::Paint;
    struct Element {
        std::wstring name, id;
        std::vector<std::wstring> classes;
        Paint fill, stroke;  // parsed from the properties once the document is read
        D2D1_MATRIX_3X2_F transform = D2D1::Matrix3x2F::Identity();
        std::vector<std::pair<std::wstring, std::wstring>> geometry;     // the element's other attributes
        std::unordered_map<std::wstring, std::wstring> properties;     // style properties after the cascade
        std::wstring styleText;  // the "style" attribute; for <style> elements, the sheet
        std::vector<Element> children;
        const std::wstring* property(const wchar_t* name) const {
            const auto it = properties.find(name);
            return it == properties.end() ? nullptr : &it->second;
        }
    };

    // Reads the file; throws when it cannot be read or is not an SVG document.
    explicit SvgRenderer(const std::wstring& path);
    // Reads a document held in memory (copied), likewise.
    SvgRenderer(const void* data, uint32_t size);
    // The picture files the drawing's <image> elements name, as a draw reads them; none when the
    // file cannot be read as a drawing.
    static std::vector<std::wstring> listReadFiles(const std::wstring& path);

    // All plain fill colours share one red, green and blue; the root gets an opaque white fill
    // when no colour but black was met.
    bool monochrome = true;
    // The root gives a width or a height.
    bool hasSize = false;
    // Gives every plain fill colour the colour's red, green and blue, keeping its own alpha.
    void setColor(const D2D1_COLOR_F& color);
    void setSize(float width, float height);
    // Draws into the context's target at the viewport size, the drawing moved by placement; the
    // context's transform is identity afterwards.
    void draw(ID2D1DeviceContext* context, float width, float height,
              const D2D1_MATRIX_3X2_F& placement = D2D1::Matrix3x2F::Identity()) const;

    Element root;
    // What the last draw refused to draw as written (a clip-path chain past the reference depth),
    // one text each, for the caller to name.
    mutable std::vector<std::wstring> leftOut;
    std::wstring folder;  // of the file read, where the pictures it names may lie; empty: none
    float width = 0, height = 0;  // 0: not given
    bool hasViewBox = false;
    D2D1_RECT_F viewBox{};
    std::unordered_map<std::wstring, const Element*> ids;  // elements by their id, the first of each

private:
    void read(IStream* stream);
};

}  // namespace Media
