#pragma once
// The grid (BPM) dialog: tempo, beats per bar and the time of beat 0 of the current scene's
// tempo grid, which also become the defaults of new scenes.
#include <cstdint>

namespace Dialog {

class GridTempDialog {
public:
    // Fills the fields from the current scene; on OK stores them in one update section. False
    // when cancelled.
    bool show();

    double tempo = 120.0;
    int32_t beats = 4;
    double offset = 0.0;
};

}  // namespace Dialog
