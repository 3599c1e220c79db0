#pragma once
// The option dialogs of the edit preview's menu: the camera grid's step and range of the current
// scene (also the defaults of new scenes) and the level meter's two thresholds.
namespace Dialog {

class GridCameraDialog {
public:
    // On OK the scene's step and range change in one update section. False when cancelled.
    bool show();
};

class LevelMeterDialog {
public:
    // On OK the player's thresholds change and the edit preview lays out and paints again.
    bool show();
};

}  // namespace Dialog
