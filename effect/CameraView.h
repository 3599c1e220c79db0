#pragma once
// A camera's view: eye, looked-at point, up direction, roll in degrees and the distance from the
// eye to the screen plane in pixels. The camera control computes its own every frame; a scene
// keeps one as its free preview camera and stores it as text.
#include <string>
#include <string_view>

#include "effect/OutputView.h"

namespace Effect {

struct CameraView {
    Vector4 eye{0, 0, -1024, 1};
    Vector4 target{0, 0, 0, 1};
    Vector4 up{0, 1, 0, 0};
    float tilt = 0;
    float distance = 1024;

    bool isDefault() const {
        return eye[0] == 0.0f && eye[1] == 0.0f && eye[2] == -1024.0f && target[0] == 0.0f && target[1] == 0.0f &&
               target[2] == 0.0f;
    }
    // Eye x, y, z and target x, y, z as "%f" joined by ",", or an empty text for the default view.
    // Up, tilt and distance are not part of the text.
    std::string toString() const;
    // Only a text of exactly six fields is read, in the order written; a field that is not a
    // number stops the reading, keeping the fields before it. Never reports an error.
    void fromString(std::string_view text);
};

}  // namespace Effect
