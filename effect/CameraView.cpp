#include "effect/CameraView.h"

#include <cmath>
#include <cstdio>

#include "core/Text.h"

namespace Effect {

std::string CameraView::toString() const {
    if (isDefault()) return {};
    char text[256];
    snprintf(text, sizeof text, "%f,%f,%f,%f,%f,%f", eye[0], eye[1], eye[2], target[0], target[1], target[2]);
    return text;
}

void CameraView::fromString(std::string_view text) {
    const std::vector<std::string> parts = System::splitComma(text);
    if (parts.size() != 6) return;
    float* fields[6] = {&eye[0], &eye[1], &eye[2], &target[0], &target[1], &target[2]};
    for (size_t i = 0; i < 6; ++i) {
        float v;
        // Infinities and NaNs count as out of range: a view through them draws nothing.
        if (!System::parseFloat(parts[i], v) || !std::isfinite(v)) return;
        *fields[i] = v;
    }
}

}  // namespace Effect
