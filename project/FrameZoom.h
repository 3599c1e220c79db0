#pragma once
// The timeline zoom of a scene: a value kept through a change handler (by default a clamp to
// 20..100000) and the table of zoom levels.
#include <cstdint>
#include <functional>

namespace Edit {

class FrameZoom {
public:
    using Handler = std::function<int32_t(int32_t)>;

    explicit FrameZoom(int32_t value = 10000) { set(value); }

    void set(int32_t value);
    int32_t get() const { return value_; }

    // The index of the first level not smaller than value (27 above every level).
    static int32_t findZoomLevel(int32_t value);
    // A zoom at the level n steps from the largest level not greater than value.
    static FrameZoom stepZoom(int32_t value, int32_t n);

    Handler handler;  // empty: the clamp

private:
    int32_t value_ = 10000;
};

}  // namespace Edit
