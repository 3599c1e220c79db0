#pragma once
// Values handed to number items when section points are added or an object is split: real
// units, and the point index each goes to (-1: the caller's index). Apart from the number item
// so the object model can name the map without the item's header.
#include <cstdint>
#include <unordered_map>

namespace Effect {

class EffectItemNumber;

struct SectionValue {
    double value = 0.0;
    int32_t index = -1;
};
using SectionValueMap = std::unordered_map<const EffectItemNumber*, SectionValue>;

}  // namespace Effect
