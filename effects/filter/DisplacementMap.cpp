// "ディスプレイスメントマップ": the map comes from the mask item, placed, turned, sized and blurred
// like the mask filter's, and its colours move, scale or turn the picture.
#include <algorithm>
#include <cmath>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "effects/filter/DisplacementMove.h"
#include "effects/filter/DisplacementRotate.h"
#include "effects/filter/MaskPlacement.h"
#include "effects/filter/TransformFilters.h"
#include "media/Direct3DService.h"
#include "plugin/InputService.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"

namespace Effect {

using namespace FilterPass;

namespace {

// The same numbers are the list's values and the type handed to the shader, so these uses must
// change together.
enum Method { kMove = 0, kScale = 1, kTurn = 2 };

// The scale method's factor of one axis: the reading point moves towards the centre as s grows.
float scaleFactor(float s) { return s > 0 ? 2 / (s + 1) - 2 : -2 * s; }

}  // namespace

DisplacementFilter::CommonResource::CommonResource() {
    constants.create();
    // Move and scale share this shader and are told apart by type; turning has a shader of its
    // own.
    load(displace, kShaderDisplacementMove);
    load(rotate, kShaderDisplacementRotate);
}

std::shared_ptr<EffectItemSelect::SharedList> DisplacementFilter::methods() {
    // Made on the first call and then shared by all callers; the index is rebuilt once the last
    // item is in.
    static const auto list = [] {
        auto l = EffectItemSelect::SharedList::createSharedList();
        l->addItem(kMove, L"移動変形");
        l->addItem(kScale, L"拡大変形");
        l->addItem(kTurn, L"回転変形");
        l->rebuildIndex();
        return l;
    }();
    return list;
}

void DisplacementFilter::preInputVideo(Render::RenderObject& context) { map.preload(context); }

EffectBase::Buffer DisplacementFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const float angle = float(rotation.getValue(context) * 3.141592653589793 / 180);
    const int32_t s = rounded(size, context);
    const float d = value(aspect, context) * 0.01f;
    const bool fit = fitObject.value != 0;
    // The aspect must lie strictly between -100 and 100 percent, except when fitting, where the
    // placement is given the picture's size instead.
    if (s <= 0 || (!fit && (d <= -1 || d >= 1))) return input;
    const float W = float(input->width), H = float(input->height);
    MaskPlacement placed = MaskPlacement::make(map, context, s, d, rounded(blurSize, context), fit ? W : 0, fit ? H : 0);
    // Tested before the map's sides are used as divisors; without a map the picture passes
    // through.
    if (!placed.mask) return input;
    const float mw = placed.width, mh = placed.height;
    CommonResource& c = commonResource(*this);
    auto& kc = c.constants.data;
    // Added to a pixel position, this makes the map's centre the origin: W = 640 and X = 100 give
    // -420, and pixel 420 lies 100 to the right of the middle.
    kc.offset[0] = -W / 2 - value(x, context), kc.offset[1] = -H / 2 - value(y, context);
    kc.inverseMaskSize[0] = 1 / mw, kc.inverseMaskSize[1] = 1 / mh;
    kc.angleS = std::sin(angle), kc.angleC = std::cos(angle);
    kc.type = method.value;
    if (method.value == kScale) {
        float sx = value(zoom, context) * 0.01f, sy = sx;
        const float e = value(zoomAspect, context) * 0.01f;
        // The sign of the aspect chooses which axis is weakened: zoom 200 with aspect 50 gives sx
        // = 1 and sy = 2.
        if (e > 0) sx *= 1 - e;
        if (e < 0) sy *= 1 + e;
        // For sx = 1 and sy = 2 the factors are -1 and about -1.33. Both branches of scaleFactor
        // meet at 0 for s = 0, and the positive one never falls to -2.
        kc.len[0] = scaleFactor(sx), kc.len[1] = scaleFactor(sy);
    } else if (method.value == kTurn) {
        // Turning needs one value; the second is cleared because the block still holds what an
        // earlier call left.
        kc.len[0] = (value(turn, context) * 0.01f) * -12.566370614359172f, kc.len[1] = 0;
    } else {
        kc.len[0] = value(moveX, context) * 2, kc.len[1] = value(moveY, context) * 2;
    }
    auto& d3d = Media::Direct3DService::Get();
    // The two-source draw below gets no constants, so they are bound by hand once the map is
    // ready.
    d3d.context->PSSetConstantBuffers(0, 1, c.constants.upload());
    d3d.bindPixelSampler0(sampler(0));
    // The shader reads the input at displaced positions, so the result needs a buffer of its own.
    auto output = std::make_shared<Media::ResourceBuffer>(input->width, input->height);
    (method.value == kTurn ? c.rotate : c.displace).draw(*output, *input, *placed.mask, nullptr);
    return output;
}

bool DisplacementFilter::hasReferenceScene(const Edit::Scene* scene) const {
    return scene && map.scene >= 0 && map.scene == scene->id;
}

bool DisplacementFilter::getReferenceSceneTime(const Edit::Scene* scene, int32_t frame, double& time) {
    return maskSceneTime(scene, fitSceneLength.value, frame, time);
}

bool DisplacementFilter::onItemEvent(ItemEvent& event) {
    // An edit may have changed the method, so the panel is marked for rebuilding to follow the
    // hide flags of updateItemState. The section may be null.
    if (event.type == ItemEvent::kItemEdited && event.section)
        event.section->panelRebuild = event.section->panelValues = 1;
    return false;
}

bool DisplacementFilter::isSupportedFile(const std::wstring& path) const {
    auto* input = System::Singleton<Plugin::InputService>::instance();
    // Unlike the patterns of border and frame line, a map is matched against the image filter
    // alone.
    return input && System::FileName::findFilterIndex(input->imageFilter(), path) != 0;
}

void DisplacementFilter::updateItemState() {
    const int32_t m = method.value;
    // Leaves visible only those method settings that filterVideo reads for the chosen method.
    moveX.hide = moveY.hide = m == kMove ? 0 : 1;
    zoom.hide = zoomAspect.hide = m == kScale ? 0 : 1;
    turn.hide = m == kTurn ? 0 : 1;
}

}  // namespace Effect
