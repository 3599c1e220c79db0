#pragma once
// The figures the program draws by name: the built-in shapes, then the SVG files of "%Figure%".
// First form: the names and their choice list; drawing comes with the graphics resources.
#include <memory>
#include <string>
#include <vector>

#include "effect/EffectItemSelect.h"

namespace Edit {
class Scene;
}
namespace Media {
class ResourceBuffer;
}

namespace Resource {

class FigureList {
public:
    FigureList();

    int32_t getCount() const { return int32_t(names_.size()); }
    const std::wstring& getName(int32_t index) const { return names_[size_t(index)]; }
    // value = figure index, label = figure name
    const std::shared_ptr<Effect::EffectItemSelect::SharedList>& choices() const { return choices_; }

    // The figure filling a new width x height buffer as alpha (opaque black), or none for an index
    // outside the list. The built-in shapes are drawn; figure files and the heart come with the
    // figure drawing and give none until then.
    std::unique_ptr<Media::ResourceBuffer> createFigureMask(int32_t index, const Edit::Scene* scene, int32_t width,
                                                            int32_t height) const;

    // The list of the running program, built on first use.
    static FigureList& shared();

private:
    std::vector<std::wstring> names_;
    std::vector<std::wstring> svgPaths_;  // empty for the built-in shapes
    std::shared_ptr<Effect::EffectItemSelect::SharedList> choices_;
};

}  // namespace Resource
