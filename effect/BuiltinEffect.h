#pragma once
// The base of every built-in effect class: its display name is the class's one constant text
// (Self::kName), which other parts compare by address, and create makes a new instance of Self
// with the class defaults.
#include <memory>

#include "effect/EffectBase.h"

namespace Effect {

template <class Self>
class BuiltinEffect : public EffectBase {
public:
    BuiltinEffect(uint8_t kind, uint8_t media, const wchar_t* category = L"")
        : EffectBase(Self::kName, kind, media, category) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<Self>(); }
};

}  // namespace Effect
