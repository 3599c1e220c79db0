/*
 * Declares the settings and shared resources behind the basic effects. Effects that derive from
 * Render::PlacementFilter write to the context's view, while the others produce a new image when
 * their settings ask for one. Setting values live in item members built on the common items list,
 * and filterVideo reads them at render time. Rotation and inversion also hold a shared pointer to
 * their shaders, set by createResource or copied from a template instance by shareResource.
 */
#pragma once
// The basic effects: four change the placement the output will use instead of the pixels
// (position, zoom, transparency, rotation), three change the image (area, flips and inversions,
// quarter turns).
#include <memory>
#include <mutex>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/MoveXYZAnchorEffect.h"
#include "media/Shader.h"
#include "render/StillPictureCache.h"

namespace Effect {

// MoveXYZAnchorEffect supplies the anchor handling; the two overrides below only pass the calls on
// to it. PlacementFilter marks the effect as one that leaves the pixels alone.
class BasicMove : public BuiltinEffect<BasicMove>, public Render::PlacementFilter, public MoveXYZAnchorEffect {
public:
    static constexpr wchar_t kName[] = L"座標";
    // Members are constructed before the constructor body runs, so the group already exists when
    // its address is stored.
    BasicMove() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") { positionGroup = &position; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    // The moved position's point on the focus object's preview; dragging it changes X, Y and Z.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override {
        publishAnchors(*this, context, width, height);
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override { return dispatchAnchorEvent(event); }

    // After the label come the default, the lower and upper bounds and the step.
    EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
    // The group holds pointers to the three items above, so they are declared first and must live
    // as long as it does.
    EffectItemNumberGroup position{items, L"Group", {&x, &y, &z}};
};

// The shared zoom and the axis values are percentages multiplied together, so 100 everywhere is
// neutral and a 0 in zoom flattens all three axes.
class BasicScale : public BuiltinEffect<BasicScale>, public Render::PlacementFilter {
public:
    static constexpr wchar_t kName[] = L"拡大率";
    BasicScale() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber x{items, L"X", 100, 0, 10000, 0.001};
    EffectItemNumber y{items, L"Y", 100, 0, 10000, 0.001};
    EffectItemNumber z{items, L"Z", 100, 0, 10000, 0.001};
};

class BasicAlpha : public BuiltinEffect<BasicAlpha>, public Render::PlacementFilter {
public:
    static constexpr wchar_t kName[] = L"透明度";
    BasicAlpha() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    // Counts the other way from the view's alpha: 0 keeps the object as it is and 100 makes it
    // invisible.
    EffectItemNumber transparency{items, L"透明度", 0, 0, 100, 0.01};
};

class BasicAngle : public BuiltinEffect<BasicAngle>, public Render::PlacementFilter {
public:
    static constexpr wchar_t kName[] = L"回転";
    BasicAngle() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    // The range spans ten full turns each way, so a moving value can spin an object several times
    // instead of stopping at 360.
    EffectItemNumber x{items, L"X", 0, -3600, 3600, 0.01};
    EffectItemNumber y{items, L"Y", 0, -3600, 3600, 0.01};
    EffectItemNumber z{items, L"Z", 0, -3600, 3600, 0.01};
};

class BasicExpand : public BuiltinEffect<BasicExpand> {
public:
    static constexpr wchar_t kName[] = L"領域拡張";
    BasicExpand() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    // Pixels added on each side. The lower bound of 0 means the area can grow but not shrink.
    EffectItemNumber top{items, L"上", 0, 0, 4000, 1};
    EffectItemNumber bottom{items, L"下", 0, 0, 4000, 1};
    EffectItemNumber left{items, L"左", 0, 0, 4000, 1};
    EffectItemNumber right{items, L"右", 0, 0, 4000, 1};
    // Selects the clamping copy shader for the added area in place of the plain offset copy.
    EffectItemCheck fill{items, L"塗りつぶし", false};
};

class BasicRotate : public BuiltinEffect<BasicRotate> {
public:
    static constexpr wchar_t kName[] = L"ローテーション";
    BasicRotate() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    void createResource() override;
    void shareResource(const EffectBase& templ) override;

    // Shared by every instance; the shaders are made on the first draw.
    struct CommonResource {
        // Safe to call before each draw: the once_flag lets one caller build the shaders while
        // others wait, and later calls return at once.
        void load();
        std::unique_ptr<Media::PixelShader> indexMap, indexMapTransposed;
        std::once_flag loaded;
    };
    // A once_flag can be neither copied nor moved, so instances share the whole struct through
    // this pointer.
    std::shared_ptr<CommonResource> resource;
    // Positive values turn clockwise. 3 gives the same picture as -1, and both -4 and 4 leave it
    // unturned.
    EffectItemNumber turns{items, L"90度回転", 0, -4, 4, 1};
};

class BasicInvert : public BuiltinEffect<BasicInvert> {
public:
    static constexpr wchar_t kName[] = L"反転";
    BasicInvert() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    void createResource() override;
    void shareResource(const EffectBase& templ) override;

    // Shared by every instance; the shaders are made on the first draw.
    struct CommonResource {
        void load();
        // One shader per stage of filterVideo: flips, then colour, then alpha.
        std::unique_ptr<Media::PixelShader> indexMap, color, alpha;
        std::once_flag loaded;
    };
    std::shared_ptr<CommonResource> resource;
    // The five switches are independent. With all of them off, the input is returned without a
    // draw.
    EffectItemCheck flipVertical{items, L"上下反転", false};
    EffectItemCheck flipHorizontal{items, L"左右反転", false};
    EffectItemCheck invertLuminance{items, L"輝度反転", false};
    EffectItemCheck invertHue{items, L"色相反転", false};
    EffectItemCheck invertAlpha{items, L"透明度反転", false};
};

}  // namespace Effect
