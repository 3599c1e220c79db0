#pragma once
// One timeline object: its frames, its section boundaries and its effect chain.
// First form: the fields the effect framework reads; the model operations come with the project.
#include <cstdint>
#include <memory>
#include <vector>

namespace Effect {
class EffectBase;
}

namespace Edit {

class Object {
public:
    // Input or control effect first, then the output effect of an input, then the filters.
    std::vector<std::shared_ptr<Effect::EffectBase>> effects;
    int32_t start = 0;  // first frame, inclusive
    int32_t end = 0;    // last frame, inclusive
    std::vector<int32_t> sections;  // section boundaries relative to start, ascending
    int32_t layer = -1;
    uint8_t clipping = 0;
    uint8_t camera = 1;
    uint8_t groupControl = 1;
};

}  // namespace Edit
