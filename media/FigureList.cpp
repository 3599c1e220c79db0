#include "media/FigureList.h"

#include <cmath>

#include "core/File.h"
#include "core/FileName.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"

namespace Resource {

FigureList::FigureList() : choices_(Effect::EffectItemSelect::SharedList::createSharedList()) {
    for (const wchar_t* name : {L"背景", L"円", L"四角形", L"三角形", L"五角形", L"六角形", L"星型", L"ハート"}) {
        names_.emplace_back(name);
        svgPaths_.emplace_back();
    }
    auto files = System::File::findFiles(System::FileName::expanded(L"%Figure%\\*.svg"));
    for (const auto* entry : System::File::sortFileList(files)) {
        names_.push_back(System::FileName::getBaseName(entry->path));
        svgPaths_.push_back(entry->path);
    }
    for (int32_t i = 0; i < getCount(); ++i) choices_->addItem(i, names_[size_t(i)]);
}

namespace {

struct MaskConstants {
    int32_t count = 0, circle = 0;
    float size[2] = {};
    float vertices[10][2] = {};
};

// The vertex of a unit polygon at an angle in degrees: first at the top, clockwise on screen.
void unitVertex(float (&v)[2], double degrees, float radius = 1) {
    const double r = degrees * 3.141592653589793 / 180;
    v[0] = radius * float(std::sin(r));
    v[1] = -radius * float(std::cos(r));
}

// The outline of a built-in figure; false for the figures drawn elsewhere.
bool builtinOutline(int32_t index, MaskConstants& c) {
    switch (index) {
        case 0: case 2: return true;  // the background and the square fill everything
        case 1: c.circle = 1; return true;
        case 3: case 4: case 5: {
            const int32_t sides = index == 3 ? 3 : index == 4 ? 5 : 6;
            c.count = sides;
            for (int32_t i = 0; i < sides; ++i) unitVertex(c.vertices[i], 360.0 * i / sides);
            return true;
        }
        case 6: {
            const float inner = float(std::cos(0.4 * 3.141592653589793) / std::cos(0.2 * 3.141592653589793));
            c.count = 10;
            for (int32_t i = 0; i < 5; ++i) {
                unitVertex(c.vertices[2 * i], 72.0 * i);
                unitVertex(c.vertices[2 * i + 1], 72.0 * i + 36, inner);
            }
            return true;
        }
        default: return false;
    }
}

}  // namespace

std::unique_ptr<Media::ResourceBuffer> FigureList::createFigureMask(int32_t index, const Edit::Scene*, int32_t width,
                                                                    int32_t height) const {
    MaskConstants constants;
    if (index < 0 || index >= getCount() || width <= 0 || height <= 0 || !builtinOutline(index, constants))
        return nullptr;
    constants.size[0] = float(width), constants.size[1] = float(height);
    Media::ConstantBufferCommon block;
    block.create(&constants, sizeof constants);
    auto mask = std::make_unique<Media::ResourceBuffer>(uint32_t(width), uint32_t(height));
    ResourceService::Get().shaderSet->figureMask.draw(*mask, block.buffer.GetAddressOf(), nullptr);
    return mask;
}

FigureList& FigureList::shared() {
    static FigureList list;
    return list;
}

}  // namespace Resource
