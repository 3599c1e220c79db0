#pragma once
// The part every effect with anchors on the preview shares: the number group of its position
// items (X, Y and, where it places in 3-D, Z), owned by the concrete effect. Effects take it on
// beside their effect base, and the editing side finds it by a cast of the effect.
namespace Effect {

class EffectItemNumberGroup;

class AnchorEffectBase {
public:
    virtual ~AnchorEffectBase() = default;

    EffectItemNumberGroup* positionGroup = nullptr;  // not owned
};

}  // namespace Effect
