/*
 * Keeps the figures that can be picked by index and renders one at a time into a new GPU buffer.
 * Once the index is checked, Figure::createBuffer sends an SVG figure to the SVG drawing and
 * settles for a path figure between a plain clear, an outline and a fill. The mask takes the same
 * route with a line width that rules out the outline.
 */
#include "media/FigureList.h"

#include <algorithm>

#include "core/File.h"
#include "core/FileName.h"
#include "media/ComResource.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/SvgDocument.h"
#include "project/Scene.h"

namespace Resource {

// The position in figures_ is also the value in choices_, so the choices are added last, once the
// order is final. The path pointers stay good because the array behind them is static.
FigureList::FigureList() : choices_(Effect::EffectItemSelect::SharedList::createSharedList()) {
    const auto& paths = createFigurePaths();
    const struct {
        const wchar_t* name;
        FigurePath path;
        Figure::Kind kind;
    } builtins[] = {{L"背景", kPathSquare, Figure::kBackground}, {L"円", kPathCircle, Figure::kCircle},
                    {L"四角形", kPathSquare, Figure::kSquare},   {L"三角形", kPathTriangle, Figure::kPlain},
                    {L"五角形", kPathPentagon, Figure::kPlain},  {L"六角形", kPathHexagon, Figure::kPlain},
                    {L"星型", kPathStar, Figure::kPlain},        {L"ハート", kPathHeart, Figure::kPlain}};
    for (const auto& b : builtins) figures_.push_back({b.name, &paths[b.path], {}, b.kind});
    auto files = System::File::findFiles(L"%Figure%\\*.svg", L"%Figure%");
    for (const auto* entry : System::File::sortFileList(files))
        figures_.push_back({System::FileName::getBaseName(entry->path), nullptr, entry->path, Figure::kPlain});
    for (int32_t i = 0; i < getCount(); ++i) choices_->addItem(i, figures_[size_t(i)].name);
}

std::unique_ptr<Media::ResourceBuffer> Figure::createBuffer(const Edit::Scene* scene, uint32_t width, uint32_t height,
                                                            const D2D1_COLOR_F& color, float lineWidth,
                                                            bool roundCorners, uint32_t format) const {
    // Must come before the zero check, since a background takes the scene's size over the one
    // passed in.
    if (kind == kBackground && scene) width = uint32_t(scene->width), height = uint32_t(scene->height);
    if (!width || !height) return nullptr;
    if (!path) return Media::SvgDocument::createBuffer(svgPath, width, height, color, format);
    if (!format) format = Media::Direct3DService::Get().pixelFormat;
    auto buffer = std::make_unique<Media::ResourceBuffer>(width, height, format);
    // Borders from opposite sides meet, so a clear covers it all: at 100 x 40 a line of 20 gives
    // 40 >= 40.
    if ((kind == kBackground || kind == kSquare) && (2 * lineWidth >= float(width) || 2 * lineWidth >= float(height))) {
        // Premultiplied like every pass Direct2D draws into the buffer.
        buffer->clear(color.r * color.a, color.g * color.a, color.b * color.a, color.a);
        return buffer;
    }
    buffer->clear(0, 0, 0, 0);
    auto surface = buffer->getSurface();
    Media::RenderTargetDirect3D::DrawScope scope(surface);
    Media::ComResource<ID2D1SolidColorBrush> brush;
    brush.object = ColorBrush::create(surface.context, color);

    float w = float(width), h = float(height), base = 0;
    // Half a pixel stays free on each side: a width of 100 spans 0.5 to 99.5.
    if (kind == kCircle) w -= 1, h -= 1, base = 0.5f;
    const float f = path->strokeFactor;
    const float m = f > 0 ? std::min(f * w, f * h) : 0;
    Media::ComResource<ID2D1PathGeometry> geometry;
    // With round corners the outline is kept however wide the line is; the stroke is then capped
    // at m.
    if (f > 0 && (roundCorners || m > 2 * lineWidth)) {
        // An outline: the path shrinks by the stroke width over its factor and stays centred.
        const float stroke = std::min(lineWidth, m), inset = stroke / f;
        // Direct2D centres the stroke on the path, so half of it lies outside. For a circle 101
        // wide with a line of 10, inset is 10 and the path runs from 5.5 to 95.5, which puts the
        // outer edges at 0.5 and 100.5.
        geometry.object = path->createPathGeometry(base + inset * 0.5f, base + inset * 0.5f, w - inset, h - inset);
        ID2D1StrokeStyle* style =
            roundCorners ? ResourceService::Get().strokeStyleList.get(StrokeStyleList::kRound) : nullptr;
        surface.context->DrawGeometry(geometry.object, brush.object, stroke, style);
    } else {
        geometry.object = path->createPathGeometry(base, base, w, h);
        surface.context->FillGeometry(geometry.object, brush.object, nullptr);
    }
    if (!scope.end()) return nullptr;
    return buffer;
}

std::unique_ptr<Media::ResourceBuffer> FigureList::createFigureBuffer(int32_t index, const Edit::Scene* scene,
                                                                      uint32_t width, uint32_t height,
                                                                      const D2D1_COLOR_F& color, float lineWidth,
                                                                      bool roundCorners) const {
    if (index < 0 || index >= getCount()) return nullptr;
    return getFigure(index).createBuffer(scene, width, height, color, lineWidth, roundCorners);
}

std::unique_ptr<Media::ResourceBuffer> FigureList::createFigureMask(int32_t index, const Edit::Scene* scene,
                                                                    int32_t width, int32_t height) const {
    // Sizes are signed here; a negative one would become a huge unsigned value in the casts below.
    if (index < 0 || index >= getCount() || width <= 0 || height <= 0) return nullptr;
    // Twice 65536 exceeds any Direct3D 11 texture side, so a path figure is never outlined here.
    return getFigure(index).createBuffer(scene, uint32_t(width), uint32_t(height), D2D1::ColorF(0, 0, 0, 1), 65536,
                                         false, Media::Direct3DService::Get().maskFormat);
}

FigureList& FigureList::shared() {
    static FigureList list;
    return list;
}

}  // namespace Resource
