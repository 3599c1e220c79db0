// The figure object: turns its items into a figure drawing request and checks chosen SVG files.
#include <bit>
#include <cmath>
#include <mutex>
#include <set>

#include "core/Dialog.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"
#include "effects/object/InputEffects.h"
#include "media/FigureList.h"
#include "media/ResourceBuffer.h"
#include "media/SvgDocument.h"
#include "project/Scene.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

// An SVG file that gives no picture (missing, not SVG, broken) is named once per run of the program.
void reportUnreadableSvg(const std::wstring& path) {
    static std::mutex mutex;
    static std::set<std::wstring> reported;
    {
        std::lock_guard lock(mutex);
        // insert reports false for a path already in the set. The lock ends with this block, so it
        // is not held while logging or posting the message.
        if (!reported.insert(path).second) return;
    }
    System::Log::errorW("Effect::FigureLoad::draw", L"svg file load failed : %s", path.c_str());
    Dialog::postError(L"ファイルの読み込みに失敗しました\n%s", System::FileName::shownPath(path).c_str());
}

}  // namespace

FigureLoad::FigureLoad() : BuiltinEffect(kKindInput, kMediaVideo) { figure.notify = 1; }

// Fills the request with size, colour and line width at the context's time. On false the request
// is incomplete and must not be drawn; the callers then give no key or no picture.
bool FigureLoad::measure(Render::RenderObject& context, Drawing& drawing) {
    const float s = float(size.getValue(context)), a = float(aspect.getValue(context));
    float width = s, height = s;
    // Aspect only ever shrinks one side: size 200 with aspect 25 gives 150 by 200, with -25 it
    // gives 200 by 150. At 100 or -100 a side becomes 0 and the check below refuses it.
    if (a > 0) width = s * (100 - a) * 0.01f;
    if (a < 0) height = s * (a + 100) * 0.01f;
    if (width < 1 || height < 1) return false;
    // Rounded up, so 100.2 becomes 101 pixels.
    drawing.width = uint32_t(std::ceil(width)), drawing.height = uint32_t(std::ceil(height));
    drawing.colour = color.getColorF(&context);
    drawing.lineWidth = float(lineWidth.getValue(context));
    return true;
}

// Empty for a file that cannot be read (its drawing fails and says why) or a figure not listed.
std::wstring FigureLoad::pictureKey(const Render::RenderObject& context, const Drawing& drawing) {
    // The key must name everything that draw's result depends on; an input left out would let the
    // cache return an outdated picture.
    std::wstring key = L"図形|";
    std::wstring file = figure.path;
    // A negative figure.key means a chosen SVG file, whose path is in figure.path; otherwise it is
    // an index into the figure list.
    if (figure.key >= 0) {
        const auto& list = Resource::FigureList::shared();
        if (figure.key >= list.getCount()) return {};
        const auto& listed = list.getFigure(figure.key);
        file = listed.svgPath;
        key += std::to_wstring(figure.key) + L"|";
        // A background figure depends on the scene's size as well, so two scenes of different size
        // need separate entries.
        if (listed.kind == Resource::Figure::kBackground && context.scene)
            key += std::to_wstring(context.scene->width) + L"x" + std::to_wstring(context.scene->height) + L"|";
    }
    if (figure.key < 0 || !file.empty()) {
        // The write stamp makes a saved change to the file a new key, so the figure is drawn
        // afresh. Listed figures without an SVG file skip this.
        const uint64_t stamp = System::File::writeStamp(file);
        if (!stamp) return {};
        key += file + L"|" + std::to_wstring(stamp) + L"|";
    }
    // Floats by their bits: any change of a value is another picture.
    const auto bits = [](float value) { return std::to_wstring(std::bit_cast<uint32_t>(value)); };
    key += std::to_wstring(drawing.width) + L"x" + std::to_wstring(drawing.height);
    for (float channel : drawing.colour) key += L"|" + bits(channel);
    key += L"|" + bits(drawing.lineWidth) + (roundCorners.value ? L"|r" : L"|s");
    // A picture made for another pixel format must not be reused after the format changes.
    return key + L"|" + std::to_wstring(Media::Direct3DService::Get().pixelFormat);
}

EffectBase::Buffer FigureLoad::draw(const Render::RenderObject& context, const Drawing& drawing) {
    const D2D1_COLOR_F colour{drawing.colour[0], drawing.colour[1], drawing.colour[2], drawing.colour[3]};
    // A chosen file takes only size and colour; line width and round corners go to listed figures
    // alone. Only this branch reports a failure to the user.
    if (figure.key < 0) {
        auto picture = Media::SvgDocument::createBuffer(figure.path, drawing.width, drawing.height, colour);
        if (!picture) reportUnreadableSvg(figure.path);
        return picture;
    }
    return Resource::FigureList::shared().createFigureBuffer(figure.key, context.scene, drawing.width, drawing.height,
                                                             colour, drawing.lineWidth, roundCorners.value);
}

// Empty both for a figure too small to draw and for one that pictureKey cannot name.
std::wstring FigureLoad::stillKey(Render::RenderObject& context) {
    Drawing drawing;
    return measure(context, drawing) ? pictureKey(context, drawing) : std::wstring();
}

EffectBase::Buffer FigureLoad::stillPicture(Render::RenderObject& context) {
    Drawing drawing;
    if (!measure(context, drawing)) return nullptr;
    const std::wstring key = pictureKey(context, drawing);
    // Drawn without the cache, so a file that cannot be read still reaches draw and gets reported.
    if (key.empty()) return draw(context, drawing);
    auto& cache = Render::StillPictureCache::instance();
    if (auto kept = cache.find(key)) return kept;
    auto picture = draw(context, drawing);
    cache.put(key, picture);  // a failed drawing is not kept: the next frame tries again
    return picture;
}

EffectBase::Buffer FigureLoad::inputVideo(Render::RenderObject& context) {
    auto picture = stillPicture(context);
    // The cache keeps its picture for later frames, so the caller receives a copy that following
    // filters may change.
    return picture ? Buffer(picture->clone()) : nullptr;
}

// True means the event led to an accepted change. A rejected file returns false, although the
// figure has by then been reset.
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
                // Falls back to figure 1, or to the smallest key if the list has no 1. With the
                // key no longer negative, the cleared path is not read again.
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
