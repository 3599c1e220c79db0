// The figure object: turns its items into a figure drawing request and checks chosen SVG files.
#include <cmath>

#include "core/Dialog.h"
#include "core/Text.h"
#include "effects/object/InputEffects.h"
#include "media/FigureList.h"
#include "media/ResourceBuffer.h"
#include "media/SvgDocument.h"
#include "render/RenderObject.h"

namespace Effect {

FigureLoad::FigureLoad() : BuiltinEffect(kKindInput, kMediaVideo) { figure.notify = 1; }

EffectBase::Buffer FigureLoad::inputVideo(Render::RenderObject& context) {
    const float s = float(size.getValue(context)), a = float(aspect.getValue(context));
    float width = s, height = s;
    if (a > 0) width = s * (100 - a) * 0.01f;
    if (a < 0) height = s * (a + 100) * 0.01f;
    if (width < 1 || height < 1) return nullptr;
    const uint32_t w = uint32_t(std::ceil(width)), h = uint32_t(std::ceil(height));
    const auto rgba = color.getColorF(&context);
    const D2D1_COLOR_F colour{rgba[0], rgba[1], rgba[2], rgba[3]};
    if (figure.key < 0) return Media::SvgDocument::createBuffer(figure.path, w, h, colour);
    return Resource::FigureList::shared().createFigureBuffer(figure.key, context.scene, w, h, colour,
                                                             float(lineWidth.getValue(context)), roundCorners.value);
}

bool FigureLoad::onItemEvent(ItemEvent& event) {
    switch (event.type) {
        case ItemEvent::kFileDropped:
            figure.setFilePath(event.path);
            return true;
        case ItemEvent::kItemEdited:
            if (event.item != &figure) return false;
            if (figure.key < 0 && !Media::SvgDocument::canLoadFile(figure.path)) {
                figure.path.clear();
                const auto& list = *figure.list;
                figure.key = list.hasKey(1) ? 1 : list.smallestKey();
                Dialog::postError(L"このファイルには対応していません");
                return false;
            }
            return true;
        default:
            return false;
    }
}

std::wstring FigureLoad::getDisplayName() const {
    return figure.key < 0 ? figure.path : figure.list->getLabel(figure.key);
}

bool FigureLoad::isSupportedFile(const std::wstring& path) const { return Media::SvgDocument::isSvgFile(path); }

}  // namespace Effect
