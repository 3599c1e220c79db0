#pragma once
// The preview's free camera of a scene: position and rotation, and the text form scenes store.
#include <string>
#include <string_view>

namespace Effect {

struct CameraView {
    float x = 0.0f, y = 0.0f, z = -1024.0f;
    float rotationX = 0.0f, rotationY = 0.0f, rotationZ = 0.0f;

    bool isDefault() const {
        return x == 0.0f && y == 0.0f && z == -1024.0f && rotationX == 0.0f && rotationY == 0.0f && rotationZ == 0.0f;
    }
    // Six "%f" values joined by ",", or an empty text for the default view.
    std::string toString() const;
    // Takes exactly six numbers; anything else leaves the view unchanged.
    void fromString(std::string_view text);
};

}  // namespace Effect
