#pragma once
// Blur filters: the box blur every other blur of the program runs on ("ぼかし"), the border
// blur, the radial and directional line blurs, the lens blur and the motion blur.
#include <memory>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effects/filter/FilterPass.h"
#include "effects/object/OutputShaderEffect.h"
#include "media/BlurRoutine.h"
#include "media/Shader.h"
#include "render/CacheInstance.h"
#include "render/StillPictureCache.h"

namespace Effect {

using BlurMode = Media::BlurMode;

class BokashiFilter : public GpuFilter<BokashiFilter>, public Render::CacheableFilter {
public:
    static constexpr wchar_t kName[] = L"ぼかし";
    BokashiFilter() : GpuFilter(kKindFilter, kMediaVideo, L"ぼかし") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    bool appendCacheKey(Render::RenderObject& context, std::wstring& key) override;

    // Two box passes per axis (a trapezoid of width 2 x size + 1); size 0 gives `source` itself.
    Buffer blur(Buffer source, int32_t size, float aspect, BlurMode mode);
    // One box pass per axis with the full radius.
    Buffer boxBlur(Buffer source, int32_t radius, BlurMode mode);

    // The pass shaders by [mode][axis: 0 horizontal, 1 vertical] and their constants.
    struct CommonResource {
        CommonResource();
        struct Constants {
            int32_t width, height, range;
            float divide;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader pixel[3][2];
        Media::ComputeShader compute[3][2];
        // The pixel passes' sums made by compute threads of several outputs each.
        Media::ComputeShader span[3][2];
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber range{items, L"範囲", 5, 0, 1000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
    EffectItemNumber light{items, L"光の強さ", 0, 0, 60, 0.1};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};

private:
    // The item values at the context's time that decide the result.
    struct Settings {
        int32_t strength, size;
        float ratio;
        BlurMode mode;
    };
    Settings settingsAt(const Render::RenderObject& context) const;
    CommonResource& common();
    // Runs one pass of radius r along an axis into a new buffer of the pass's size.
    Buffer pass(Buffer source, int32_t r, int axis, BlurMode mode, bool compute);
};

class BorderBlurFilter : public GpuFilter<BorderBlurFilter> {
public:
    static constexpr wchar_t kName[] = L"境界ぼかし";
    BorderBlurFilter() : GpuFilter(kKindFilter, kMediaVideo, L"ぼかし") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        Media::PixelShader edgeFade, alphaEdgeMask, alphaBlurX, alphaBlurY;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber range{items, L"範囲", 5, 0, 1000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
    EffectItemCheck alphaBorder{items, L"透明度の境界をぼかす", false};
};

class BlurFilter : public GpuFilter<BlurFilter> {
public:
    static constexpr wchar_t kName[] = L"放射ブラー";
    BlurFilter() : GpuFilter(kKindFilter, kMediaVideo, L"ぼかし") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    // Smears `source` towards the centre (x, y from the middle); the result may be larger, and then
    // centreX/Y drop by the uneven part of the growth so the picture stays put.
    void radialBlur(Buffer& result, Media::ResourceBuffer& source, float& centreX, float& centreY, float range,
                    float x, float y, bool fixed);

    struct CommonResource {
        CommonResource();
        struct Constants {
            int32_t sampleNum;
            float sampleStep;
            float center[2];
            float offset[2];
            float pad[2];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber range{items, L"範囲", 20, 0, 80, 0.01};
    EffectItemNumber x{items, L"X", 0, -2000, 2000, 0.1};
    EffectItemNumber y{items, L"Y", 0, -2000, 2000, 0.1};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

class BlurDirectionFilter : public GpuFilter<BlurDirectionFilter> {
public:
    static constexpr wchar_t kName[] = L"方向ブラー";
    BlurDirectionFilter() : GpuFilter(kKindFilter, kMediaVideo, L"ぼかし") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        FilterPass::ConstantBlock<FilterPass::LineConstants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber range{items, L"範囲", 20, 0, 1000, 1};
    EffectItemNumber angle{items, L"角度", 50, -3600, 3600, 0.01};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

class BokehFilter : public GpuFilter<BokehFilter> {
public:
    static constexpr wchar_t kName[] = L"レンズブラー";
    BokehFilter() : GpuFilter(kKindFilter, kMediaVideo, L"ぼかし") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float offset[2];
            float step[2];
            float ratio[2];
            int32_t sampleNum;
            float pad;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader gather, gatherClamp, gatherShrunk;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber range{items, L"範囲", 5, 0, 1000, 1};
    EffectItemNumber light{items, L"光の強さ", 32, 0, 60, 0.1};
    EffectItemSelect shape{items, L"形状", 1, figureChoices()};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};

private:
    static std::shared_ptr<EffectItemSelect::SharedList> figureChoices();
    // The mean under the aperture shape of radius r; large apertures gather from a shrunk copy.
    Buffer aperture(Buffer source, int32_t r, bool fixed, const Render::RenderObject& context);
};

class MotionBlurFilter : public BuiltinEffect<MotionBlurFilter>, public OutputShaderEffect, public Cache::CacheInstance {
public:
    static constexpr wchar_t kName[] = L"モーションブラー";
    MotionBlurFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"ぼかし") { filterObject = 1; }
    // Renders the object (or the frame below a filter object) at earlier times into the trail.
    void preInputVideo(Render::RenderObject& context) override;
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    // A sub-render: the object drawn with its placement into the offscreen buffer, then into the trail.
    void execute(Render::RenderObject& context, Media::ResourceBuffer& image, Media::ResourceBuffer& motionFrame);

    EffectItemNumber interval{items, L"間隔", 1, 0, 100, 0.01};
    EffectItemNumber resolution{items, L"分解能", 10, 1, 100, 1};
    EffectItemCheck afterimage{items, L"残像", false};

    // What preInputVideo keeps between frames.
    bool skip = false;
    double previousTime = 0;
    int32_t previousFrame = 2147483647;
    float decay = 0;

private:
    // The trail of this instance in the VRAM cache at the scene's size, or none.
    std::shared_ptr<Media::ResourceBuffer> motionFrame(const Render::RenderObject& context);
    // Adds a sub-frame to the trail: trail = sub-frame x (1 - f) + trail x f.
    void blendIntoTrail(Media::ResourceBuffer& trail, ID3D11ShaderResourceView* view);
};

}  // namespace Effect
