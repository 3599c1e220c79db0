#pragma once
// The figures the program draws by name: the built-in shapes over the figure paths, then the SVG
// files of "%Figure%". Draws one figure into a new GPU buffer, filled or as an outline.
#include <d2d1_1.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/EffectItemSelect.h"
#include "media/FigurePath.h"

namespace Edit {
class Scene;
}
namespace Media {
class ResourceBuffer;
}

namespace Resource {

class Figure {
public:
    enum Kind : int32_t { kPlain = 0, kBackground = 1, kSquare = 2, kCircle = 3 };

    // The figure at width x height (a background at the scene's size) in the colour: an outline of
    // lineWidth pixels, or filled when the line is too wide for the shape. format 0: the effect
    // pixel format. Nothing for a zero size, or when the drawing fails.
    std::unique_ptr<Media::ResourceBuffer> createBuffer(const Edit::Scene* scene, uint32_t width, uint32_t height,
                                                        const D2D1_COLOR_F& color, float lineWidth, bool roundCorners,
                                                        uint32_t format = 0) const;

    std::wstring name;
    const PathData* path = nullptr;  // none for an SVG file
    std::wstring svgPath;
    Kind kind = kPlain;
};

class FigureList {
public:
    FigureList();

    int32_t getCount() const { return int32_t(figures_.size()); }
    const Figure& getFigure(int32_t index) const { return figures_[size_t(index)]; }
    const std::wstring& getName(int32_t index) const { return figures_[size_t(index)].name; }
    // value = figure index, label = figure name
    const std::shared_ptr<Effect::EffectItemSelect::SharedList>& choices() const { return choices_; }

    // The figure drawn in the effect pixel format; nothing for an index outside the list.
    std::unique_ptr<Media::ResourceBuffer> createFigureBuffer(int32_t index, const Edit::Scene* scene, uint32_t width,
                                                              uint32_t height, const D2D1_COLOR_F& color,
                                                              float lineWidth, bool roundCorners) const;
    // The figure filled in opaque black in the mask format, so only alpha carries the shape.
    std::unique_ptr<Media::ResourceBuffer> createFigureMask(int32_t index, const Edit::Scene* scene, int32_t width,
                                                            int32_t height) const;

    // The list of the running program, built on first use.
    static FigureList& shared();

private:
    std::vector<Figure> figures_;
    std::shared_ptr<Effect::EffectItemSelect::SharedList> choices_;
};

}  // namespace Resource
