#include "effect/CameraView.h"

#include <cstdio>

#include "core/Text.h"

namespace Effect {

std::string CameraView::toString() const {
    if (isDefault()) return {};
    char text[256];
    snprintf(text, sizeof text, "%f,%f,%f,%f,%f,%f", x, y, z, rotationX, rotationY, rotationZ);
    return text;
}

void CameraView::fromString(std::string_view text) {
    std::vector<std::string> parts = System::splitComma(text);
    if (parts.size() != 6) return;
    float v[6];
    for (size_t i = 0; i < 6; ++i)
        if (!System::parseFloat(parts[i], v[i])) return;
    x = v[0], y = v[1], z = v[2], rotationX = v[3], rotationY = v[4], rotationZ = v[5];
}

}  // namespace Effect
