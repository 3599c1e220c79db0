/*
 * Builds the GPU mask of a wipe transition from a frame size, a progress value, a blur and a fit
 * flag. TransitionList supplies the choices: six built-in wipes followed by one per PNG found in
 * the transition folder, with a name table indexed the same way. Transition::createMaskBuffer then
 * picks the path: an image mask when there is no figure, a filled geometry for figure wipes, or a
 * clipping filter for the clock and edge wipes. Image masks share one process-wide cache of
 * decoded pictures, guarded by a mutex; the clipping filters must be installed before such a wipe
 * is asked for.
 */
#include "media/TransitionPattern.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <mutex>

#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "media/ClipMaskRoutine.h"
#include "media/ComResource.h"
#include "media/FigurePath.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "media/MaskBlur.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/StyleResource.h"

namespace Resource {
namespace {

// The clipping filters draw the clock and edge wipes; they are installed with the effects.
Media::ClipMaskRoutine& clipMaskRoutine(const char* filter) {
    // The filter name only goes into the exception's text; every caller gets the same installed
    // routine.
    auto* routine = Media::ClipMaskRoutine::installed();
    if (!routine) throw System::makeException("Effect::EffectService::getDefaultEffect", "default effect not found", filter);
    return *routine;
}

// Decoded wipe images on the GPU, kept across frames: a wipe asks for its mask every frame and
// decoding a large PNG each time costs more than the mask. Keyed on the file and its write
// stamp, so an edited file is read again; a file that cannot be read is remembered as none
// until it changes, so its error is not logged every frame.
class PatternImages {
public:
    std::shared_ptr<Media::ResourceBuffer> get(const std::wstring& file) {
        // Read before decoding: if the file is written meanwhile, the entry carries the old stamp
        // and the next call decodes again.
        const uint64_t stamp = System::File::writeStamp(file);
        {
            std::lock_guard lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->file != file || it->stamp != stamp) continue;
                // splice relinks the node without invalidating it, so the iterator can still be
                // read on the next line.
                entries_.splice(entries_.begin(), entries_, it);  // most recent first
                return it->image;
            }
        }
        // Decoded outside the lock: another frame's wipe need not wait for it.
        std::shared_ptr<Media::ResourceBuffer> image = decode(file);
        std::lock_guard lock(mutex_);
        // Drops the entry with an outdated stamp, and also one that another thread added while
        // this one was decoding, so a file has at most one entry.
        std::erase_if(entries_, [&](const Entry& e) { return e.file == file; });
        entries_.push_front({file, stamp, image});
        // The back is the least recently used entry. Masks being drawn from it hold their own
        // shared_ptr, so eviction does not free the picture under them.
        if (entries_.size() > kBound) entries_.pop_back();
        return image;
    }
    uint64_t decodes() const { return decodes_; }
    // The decode count is kept. A decode already running adds its entry after the clear.
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    static constexpr size_t kBound = 4;
    struct Entry {
        std::wstring file;
        uint64_t stamp;
        std::shared_ptr<Media::ResourceBuffer> image;
    };

    std::shared_ptr<Media::ResourceBuffer> decode(const std::wstring& file) {
        // Counts attempts, failed ones included; atomic because decode runs without the lock.
        ++decodes_;
        System::Log::verboseW("Resource::Transition::createImageMask", L"wipe pattern decoded: %s", file.c_str());
        std::shared_ptr<Media::ImageBuffer> image;
        try {
            image = Media::ImageService::Get().loadFromFile(file);
        } catch (const std::exception&) {
            return nullptr;  // logged where the error was made
        }
        // Refusing empty pictures here also keeps createImageMask from dividing by a zero height.
        if (!image || !image->width || !image->height) return nullptr;
        auto buffer = std::make_shared<Media::ResourceBuffer>(*image);
        buffer->createShaderResourceView();  // made here, as frames on other threads share the buffer
        return buffer;
    }

    std::mutex mutex_;
    std::list<Entry> entries_;
    std::atomic<uint64_t> decodes_{0};
};

PatternImages& patternImages() {
    static PatternImages images;
    return images;
}

}  // namespace

// Rebuilds the whole list. The built-in wipes come first, so their indices 0 to 5 do not depend on
// the files found. The scale of a figure wipe is its box size relative to the frame at progress 1:
// an ellipse needs the square root of 2 for its edge to pass through the frame's corners.
void TransitionList::load() {
    const auto& paths = createFigurePaths();
    transitions.clear();
    transitions.reserve(6);
    transitions.emplace_back(L"ワイプ(円)", &paths[kPathCircle], 1.41421354f, Transition::kFigure);
    transitions.emplace_back(L"ワイプ(四角)", &paths[kPathDiamond], 2.0f, Transition::kFigure);
    // The square is not drawn for this and the next two modes, but the figure must not be null, or
    // createMaskBuffer would take them for image wipes.
    transitions.emplace_back(L"ワイプ(時計)", &paths[kPathSquare], 1.0f, Transition::kClock);
    transitions.emplace_back(L"ワイプ(横)", &paths[kPathSquare], 1.0f, Transition::kHorizontal);
    transitions.emplace_back(L"ワイプ(縦)", &paths[kPathSquare], 1.0f, Transition::kVertical);
    transitions.emplace_back(L"ワイプ(星型)", &paths[kPathStar], 3.0f, Transition::kFigure);
    transitions.emplace_back(L"ワイプ(ハート)", &paths[kPathHeart], 2.2f, Transition::kFigure);
    auto files = System::File::findFiles(L"%Transition%\\*.png", L"%Transition%");
    for (const auto* entry : System::File::sortFileList(files)) {
        const std::wstring& path = entry->path;
        const size_t slash = path.rfind(L'\\');
        std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        // Cut after the folder is removed, so a dot in a folder name does no harm; only the last
        // one counts: "a.b.png" becomes "a.b".
        if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
        transitions.emplace_back(std::move(name), path);
    }
    names.clear();
    for (size_t i = 0; i < transitions.size(); ++i) names[int32_t(i)] = transitions[i].name;
}

TransitionList& TransitionList::shared() {
    // Loaded once, on the first call; the language makes other threads wait until that is done.
    static TransitionList list = [] {
        TransitionList made;
        made.load();
        return made;
    }();
    return list;
}

// Returns null for an empty frame or when the figure or image path fails; a missing clipping
// routine throws instead. The clock's angle runs from -360 at progress 0 through -180 at 0.5 to 0
// at 1. The edge wipes' offset runs from minus half the frame to plus half: at width 1920 and
// progress 0.25 it is -480. These modes ignore fit.
std::shared_ptr<Media::ResourceBuffer> Transition::createMaskBuffer(int32_t width, int32_t height, float progress,
                                                                    int32_t blur, bool fit) const {
    if (width <= 0 || height <= 0) return nullptr;
    if (!figure) return createImageMask(width, height, progress, blur, fit);
    if (mode == kFigure) return createFigureMask(width, height, progress, blur, fit);
    auto mask = std::make_unique<Media::ResourceBuffer>(uint32_t(width), uint32_t(height));
    mask->clear(0, 0, 0, 1);
    if (mode == kClock)
        clipMaskRoutine("Effect::AngleClipFilter").angleMask(*mask, 90, (1 - progress) * -360, 0, 0, blur, false);
    else if (mode == kHorizontal)
        clipMaskRoutine("Effect::LineClipFilter").lineMask(*mask, -90, 0, (progress - 0.5f) * float(width), 0, blur);
    else
        clipMaskRoutine("Effect::LineClipFilter").lineMask(*mask, 0, 0, 0, (progress - 0.5f) * float(height), blur);
    return mask;
}

std::shared_ptr<Media::ResourceBuffer> Transition::createFigureMask(int32_t width, int32_t height, float progress,
                                                                    int32_t blur, bool fit) const {
    float boxWidth, boxHeight;
    // With fit the box is a square on the frame's longer side, so the figure keeps its
    // proportions; otherwise it stretches with the frame. For 1920x1080, scale 2 and progress 0.5
    // the box is 1920x1920 or 1920x1080. It is centred, so left and top go negative once it
    // outgrows the frame.
    if (fit) {
        boxWidth = boxHeight = progress * float(std::max(width, height)) * scale;
    } else {
        boxWidth = progress * scale * float(width);
        boxHeight = progress * scale * float(height);
    }
    const float left = (float(width) - boxWidth) / 2, top = (float(height) - boxHeight) / 2;
    Media::ComResource<ID2D1PathGeometry> geometry;
    geometry.object = figure->createPathGeometry(left, top, boxWidth, boxHeight);

    // A blurred figure is drawn and blurred only where the blur can reach: outside the figure's
    // bounds widened by the blur the mask stays clear, and inside that area the blur repeats edge
    // pixels that are clear too, or the frame's own edges, as it would over the whole frame.
    D2D1_RECT_U area{0, 0, uint32_t(width), uint32_t(height)};
    D2D1_RECT_F bounds;
    // An empty geometry reports left greater than right; the area then stays the whole frame.
    if (blur > 0 && geometry.object && SUCCEEDED(geometry.object->GetBounds(nullptr, &bounds)) &&
        bounds.left <= bounds.right && bounds.top <= bounds.bottom) {
        const float margin = float(blur) + 2;  // the blur's reach and the edge's smoothing
        // Clamped before the conversion, since turning a negative float into an unsigned integer
        // is undefined.
        auto clampTo = [](float v, int32_t limit) { return uint32_t(std::clamp(v, 0.0f, float(limit))); };
        area = {clampTo(std::floor(bounds.left - margin), width), clampTo(std::floor(bounds.top - margin), height),
                clampTo(std::ceil(bounds.right + margin), width), clampTo(std::ceil(bounds.bottom + margin), height)};
    }
    const uint32_t areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    const bool whole = areaWidth == uint32_t(width) && areaHeight == uint32_t(height);
    auto mask = std::make_shared<Media::ResourceBuffer>(uint32_t(width), uint32_t(height));
    // Both edges clamp to the same value when figure and blur lie wholly outside the frame,
    // leaving nothing to draw.
    if (!areaWidth || !areaHeight) {
        mask->clear(0, 0, 0, 0);
        return mask;
    }
    // Without blur the area is always the whole frame, so the figure is drawn straight into the
    // mask that is returned.
    std::shared_ptr<Media::ResourceBuffer> drawn = whole ? mask : std::make_shared<Media::ResourceBuffer>(areaWidth, areaHeight);
    drawn->clear(0, 0, 0, 0);
    {
        auto surface = drawn->getSurface();
        Media::RenderTargetDirect3D::DrawScope scope(surface);
        Media::ComResource<ID2D1SolidColorBrush> white;
        white.object = ColorBrush::create(surface.context, D2D1::ColorF(1, 1, 1, 1));
        // Shifts frame coordinates so that the area's corner lands on the small buffer's origin;
        // the blur call puts the result back at area.left, area.top.
        surface.context->SetTransform(D2D1::Matrix3x2F::Translation(-float(area.left), -float(area.top)));
        surface.context->FillGeometry(geometry.object, white.object, nullptr);
        surface.context->SetTransform(D2D1::Matrix3x2F::Identity());
        if (!scope.end()) return nullptr;
    }
    if (blur <= 0) return mask;
    // Here drawn and mask are the same buffer, and the blur needs a target separate from its
    // source.
    if (whole) mask = std::make_shared<Media::ResourceBuffer>(uint32_t(width), uint32_t(height));
    Media::blurWhiteMask(*drawn, blur, *mask, area.left, area.top);
    return mask;
}

std::shared_ptr<Media::ResourceBuffer> Transition::createImageMask(int32_t width, int32_t height, float progress,
                                                                   int32_t blur, bool fit) const {
    // Holding the shared_ptr keeps the picture alive through the draw even if the cache drops it
    // meanwhile.
    const std::shared_ptr<Media::ResourceBuffer> image = patternImages().get(file);
    if (!image) return nullptr;
    Media::ResourceBuffer& source = *image;
    auto mask = std::make_unique<Media::ResourceBuffer>(uint32_t(width), uint32_t(height));
    struct {
        float limitMin, limitMax, scale[2];
    } constants{};
    // h is half the width of the soft band and l its centre. The band slides from [1, 1 + 2h] at
    // progress 0 to [-2h, 0] at progress 1, so it lies just outside the 0 to 1 range at both ends.
    // With blur 0, h is about 0.042, and at progress 0.5 the band is about 0.458 to 0.542.
    const float h = float(blur + 16) / 384, l = 1 - (2 * h + 1) * progress + h;
    constants.limitMin = l - h, constants.limitMax = l + h;
    constants.scale[0] = constants.scale[1] = 1;
    if (fit) {
        // m compares the picture's aspect ratio with the frame's; one factor stays 1 and the other
        // is at most 1. A square picture on 1920x1080 gives m = 0.5625, so the scale is 1 by
        // 0.5625; on 1080x1920 it is 0.5625 by 1.
        const float m = float(height) * float(image->width) / (float(width) * float(image->height));
        if (m >= 1) constants.scale[0] = 1 / m; else constants.scale[1] = m;
    }
    auto& resources = ResourceService::Get();
    resources.shaderSet->setConstants16(&constants);
    source.Direct3D->bindPixelSampler0(resources.samplerStateList.get(1));
    resources.shaderSet->lumaMask.draw(*mask, source, resources.shaderSet->constants16.buffer.GetAddressOf(), nullptr);
    return mask;
}

uint64_t Transition::imageDecodes() { return patternImages().decodes(); }

// The next image wipe decodes its file again.
void Transition::releaseImages() { patternImages().clear(); }

}  // namespace Resource
