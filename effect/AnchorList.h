#pragma once
// The anchors that effects publish while the edit preview collects them for one frame.
// This form: the list the render workers clear and hand to the preview.
#include <cstdint>
#include <memory>
#include <vector>

namespace Effect {
class EffectBase;
}

namespace Anchor {

struct AnchorPoint {
    float x = 0, y = 0;                           // in frame pixels from the centre
    std::shared_ptr<Effect::EffectBase> effect;   // the effect that published it
    int32_t section = 0;
};

class AnchorList {
public:
    void clear() { anchors.clear(); }
    bool empty() const { return anchors.empty(); }
    size_t size() const { return anchors.size(); }

    std::vector<AnchorPoint> anchors;
};

}  // namespace Anchor
