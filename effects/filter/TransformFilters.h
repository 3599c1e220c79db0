#pragma once
// Deforming filters.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include <memory>

#include "effect/MoveXYAnchorEffect.h"
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effects/filter/FilterPass.h"

namespace Effect {

// Circular waves spreading from a centre push the pixels radially; the size stays.
class RippleFilter : public GpuFilter<RippleFilter>, public MoveXYAnchorEffect {
public:
    static constexpr wchar_t kName[] = L"波紋";
    RippleFilter() : GpuFilter(kKindFilter, kMediaVideo, L"変形") {
        filterObject = 1;
        positionGroup = &position;
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    // The centre's point on the focus object's preview; dragging it moves the centre.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override {
        publishAnchors(*this, context, width, height);
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override { return dispatchAnchorEvent(event); }

    struct CommonResource {
        CommonResource();
        struct Constants {
            float center[2];
            float multiply[2];
            float offset;
            int32_t rippleNum, interval, amplifier;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
    EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup position{items, L"Group", {&centerX, &centerY}};
    EffectItemNumber width{items, L"幅", 30, 1, 400, 0.1};
    EffectItemNumber height{items, L"高さ", 15, -400, 400, 0.1};
    EffectItemNumber speed{items, L"速度", 150, -2000, 2000, 0.1};
    EffectItemInteger count{items, L"波紋数", 0, 0, 100};
    EffectItemInteger interval{items, L"波紋間隔", 0, 0, 100};
    EffectItemInteger amplify{items, L"増幅減衰回数", 0, -100, 100};
};

// Rows (or columns) shifted along a travelling sine wave; the picture grows by the amplitude on
// both sides unless it is a frame filter.
class RasterFilter : public GpuFilter<RasterFilter> {
public:
    static constexpr wchar_t kName[] = L"ラスター";
    RasterFilter() : GpuFilter(kKindFilter, kMediaVideo, L"変形") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            int32_t type, offset;
            float length, cycle, PI2divideRange, divideRange;
            float pad[2];
        };
        FilterPass::ConstantBlock<Constants> constants;
        // Horizontal, vertical, horizontal random, vertical random.
        Media::PixelShader shader[4];
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber amplitude{items, L"横幅", 100, 0, 2000, 1};
    EffectItemNumber wavelength{items, L"高さ", 100, 0, 2000, 1};
    EffectItemNumber cycle{items, L"周期", 1, -40, 40, 0.01};
    EffectItemCheck vertical{items, L"縦ラスター", false};
    EffectItemCheck randomAmplitude{items, L"ランダム振幅", false};
};

// Wraps the picture around a circle: x becomes the angle, y the radius; the result is a square
// and the object's centre is reset.
class PolarFilter : public GpuFilter<PolarFilter> {
public:
    static constexpr wchar_t kName[] = L"極座標変換";
    PolarFilter() : GpuFilter(kKindFilter, kMediaVideo, L"変形") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float rsize, offset, pix, pia, pio, kx, ky, pad;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber centerWidth{items, L"中心幅", 0, 0, 2000, 1};
    EffectItemNumber zoom{items, L"拡大率", 100, 100, 800, 0.01};
    EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
    EffectItemNumber swirl{items, L"渦巻", 0, -8, 8, 0.001};
};

// Moves, scales or turns the picture by a map image placed like a mask; stretched areas average
// the input over their footprint. The size stays.
class DisplacementFilter : public GpuFilter<DisplacementFilter>, public MoveXYAnchorEffect {
public:
    static constexpr wchar_t kName[] = L"ディスプレイスメントマップ";
    DisplacementFilter() : GpuFilter(kKindFilter, kMediaVideo, L"変形") {
        filterObject = 1;
        positionGroup = &group;
        map.key = 1;  // the circle
        method.notify = 1;
        updateItemState();
    }
    void preInputVideo(Render::RenderObject& context) override;
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    // The centre's point on the focus object's preview; dragging it moves the centre.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override {
        publishAnchors(*this, context, width, height);
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override { return dispatchAnchorEvent(event); }
    bool hasReferenceScene(const Edit::Scene* scene) const override;
    bool getReferenceSceneTime(const Edit::Scene* scene, int32_t frame, double& time) override;
    bool onItemEvent(ItemEvent& event) override;
    bool isSupportedFile(const std::wstring& path) const override;
    // Shows the deformation items of the chosen method only.
    void updateItemState() override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float offset[2];
            float len[2];
            float inverseMaskSize[2];
            float angleS, angleC;
            int32_t type;
            float pad[3];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader displace, rotate;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber x{items, L"X", 0, -5000, 5000, 0.1};
    EffectItemNumber y{items, L"Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup group{items, L"Group", {&x, &y}};
    EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
    EffectItemNumber size{items, L"サイズ", 200, 0, 4000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.001};
    EffectItemNumber blurSize{items, L"ぼかし", 5, 0, 1000, 1};
    EffectItemNumber moveX{items, L"変形X", 0, -5000, 5000, 0.01};
    EffectItemNumber moveY{items, L"変形Y", 0, -5000, 5000, 0.01};
    EffectItemNumber zoom{items, L"拡大変形", 0, -5000, 5000, 0.01};
    EffectItemNumber zoomAspect{items, L"拡大縦横", 0, -100, 100, 0.001};
    EffectItemNumber turn{items, L"回転変形", 0, -5000, 5000, 0.01};
    EffectItemSelect method{items, L"変形方法", 0, methods()};
    EffectItemMaskSelect map{items, L"マップの種類", &fitSceneLength};
    EffectItemCheck fitSceneLength{items, L"シーンの長さを合わせる", false};
    EffectItemCheck fitObject{items, L"元のサイズに合わせる", false};

private:
    static std::shared_ptr<EffectItemSelect::SharedList> methods();
};

// Scales the object's picture by percentages or to a size in pixels: separable linear and
// area-averaging passes, or nearest pixels. The placement stays as it is.
class ResizeFilter : public GpuFilter<ResizeFilter> {
public:
    static constexpr wchar_t kName[] = L"リサイズ";
    ResizeFilter() : GpuFilter(kKindFilter, kMediaVideo, L"変形") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    // Both axes in one pass where both grow, or both shrink by little: the separable passes'
    // results without their intermediate buffer.
    struct CommonResource {
        CommonResource();
        Media::PixelShader linear, area, sampled;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber x{items, L"X", 100, 0, 10000, 0.001};
    EffectItemNumber y{items, L"Y", 100, 0, 10000, 0.001};
    EffectItemCheck nearest{items, L"補間なし", false};
    EffectItemCheck pixelSize{items, L"ピクセル数でサイズ指定", false};
};

}  // namespace Effect
