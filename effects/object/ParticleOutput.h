#pragma once
// "パーティクル出力": an output that draws many copies of the object's picture, emitted from the
// object's position at a rate, each flying off with its own direction, speed, gravity, growth,
// fading and turn. All particles of a frame form one vertex list drawn in one call, and each
// particle's randomness comes from the object's layer, its first frame and the particle's index,
// so a frame looks the same on every render.
#include <memory>
#include <vector>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/MoveEffect.h"
#include "effects/object/OutputEffects.h"
#include "effects/object/OutputShaderEffect.h"

namespace Media {
class VertexList;
}

namespace Effect {

class ParticleOutput : public BuiltinEffect<ParticleOutput>, public MoveEffect, public OutputShaderEffect {
public:
    static constexpr wchar_t kName[] = L"パーティクル出力";
    // The most emissions looked at in one frame, newest first.
    static constexpr int32_t kMaxParticles = 10000;

    ParticleOutput();

    void getOutputView(OutputView& view, Render::RenderObject& context) override;
    void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Buffer& image) override;
    // Particles are drawn from a figure.
    const EffectDefine* getDefaultInputEffect() const override;
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    // The particles alive at the context's time, each a copy of `shape` placed in the object's
    // space around its position; an empty list of the shape's kind when none is. `placements`
    // receives each particle's matrix when given.
    std::shared_ptr<Media::VertexList> emitParticles(const Render::RenderObject& context, const Media::VertexList& shape,
                                                     std::vector<Matrix>* placements = nullptr) const;

    EffectItemGroupLabel particleLabel{items, L"パーティクル"};
    EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
    EffectItemNumberGroup position{items, L"Group", {&x, &y, &z}};
    EffectItemNumber rate{items, L"出力頻度", 20, 0, 500, 0.1};
    EffectItemNumber speed{items, L"出力速度", 400, 0, 20000, 0.1};
    EffectItemNumber acceleration{items, L"加速度", 0, -20000, 20000, 0.1};
    EffectItemNumber direction{items, L"出力方向", 0, -3600, 3600, 0.01};
    EffectItemNumber spread{items, L"拡散角度", 30, 0, 360, 0.01};
    EffectItemNumber transparency{items, L"透過率", 0, 0, 100, 0.01};
    EffectItemNumber transparencySpeed{items, L"透過速度", 0, -200, 200, 0.01};
    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber zoomSpeed{items, L"拡大速度", 0, -1000, 1000, 0.001};
    EffectItemNumber rotation{items, L"回転角", 0, -3600, 3600, 0.01};
    EffectItemNumber rotationSpeed{items, L"回転速度", 0, -10, 10, 0.01};
    EffectItemNumber gravity{items, L"重力", 0, -2000, 2000, 0.01};
    EffectItemNumber lifetime{items, L"生存時間", 0, 0, 600, 0.1};
    EffectItemNumber endAdjust{items, L"出力終了調整", 0, 0, 600, 0.1};
    EffectItemSelect blendMode{items, L"合成モード", 0, blendModeList()};
    EffectItemCheck randomSource{items, L"移動範囲の座標からランダムに出力", false};
    EffectItemCheck directionAlongMove{items, L"出力方向の基準を移動方向にする", false};
    EffectItemCheck rotationAlongMove{items, L"回転角の基準を移動方向にする", false};
    EffectItemCheck randomRotation3D{items, L"3Dランダム回転", false};

private:
    struct Emission;
    void emitOne(const Render::RenderObject& context, const Emission& emission, const Media::VertexList& shape,
                 Media::VertexList& particles, std::vector<Matrix>* placements) const;
};

}  // namespace Effect
