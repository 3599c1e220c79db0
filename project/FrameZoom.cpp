/*
 * Passes zoom values through the handler or the default clamp and looks up levels in an ascending
 * table of 27 entries.
 */
#include "project/FrameZoom.h"

#include <algorithm>
#include <iterator>

#include "core/GlobalTables.h"

namespace Edit {

// The constructor runs this while handler is still empty, so a starting value gets the clamp.
void FrameZoom::set(int32_t value) { value_ = handler ? handler(value) : std::clamp(value, 20, 100000); }

int32_t FrameZoom::findZoomLevel(int32_t value) {
    const int32_t* levels = System::Table::kTimelineZoomLevels;
    return int32_t(std::lower_bound(levels, levels + 27, value) - levels);
}

FrameZoom FrameZoom::stepZoom(int32_t value, int32_t n) { return FrameZoom(System::Table::stepTimelineZoom(value, n)); }

}  // namespace Edit
