#pragma once
// The settings of one timeline layer. Held by shared pointer from its layer record, and by undo
// items that can put a removed layer back.
#include <cstdint>
#include <string>

namespace Edit {

class Layer {
public:
    Layer() = default;
    explicit Layer(int32_t position) : index(position) {}

    // True when nothing differs from a new layer, so files need no section for it.
    bool isDefault() const {
        return !hide && !lock && name.empty() && x == 0 && y == 0 && volume == 100.0f && balance == 0.0f;
    }
    // Copies the user settings, not the position.
    void copySettings(const Layer& other) {
        x = other.x, y = other.y, volume = other.volume, balance = other.balance;
        hide = other.hide, name = other.name, lock = other.lock;
    }

    int32_t x = 0;
    int32_t y = 0;
    float volume = 100.0f;  // percent
    float balance = 0.0f;
    uint8_t hide = 0;       // not rendered
    std::wstring name;      // empty: shown as "Layer" and the number from 1
    uint8_t lock = 0;       // its objects are not selected
    int32_t index = 0;      // the layer's position; -1 once it was replaced by a fresh layer
};

// Where an object lies, for messages: its scene and its layer as the timeline numbers layers
// (from 1).
std::wstring objectPlaceText(int32_t sceneId, int32_t layerIndex);

}  // namespace Edit
