#pragma once

namespace Window {

// Mouse and selection-claim state shared by the windows; created zeroed.
class WindowMouseService {
public:
    // Markers of the selection claim: a Control-key click, a drag.
    static constexpr int kClaimControlKey = 17;
    static constexpr int kClaimDrag = 65536;

    WindowMouseService() = default;
    WindowMouseService(const WindowMouseService&) = delete;
    WindowMouseService& operator=(const WindowMouseService&) = delete;

    void claimSelection(const void* control, int marker) {
        selectControl = control;
        selectMarker = marker;
    }
    void releaseSelection() {
        selectControl = nullptr;
        selectMarker = 0;
    }

    const void* selectControl = nullptr;  // the control that holds the selection claim
    int selectMarker = 0;
    bool selecting = false;         // a Control-click selection on the timeline is running
    bool movedDuringPress = false;  // the mouse moved while the button was down
    bool pendingDrag = false;       // a press may still become a drag
};

}  // namespace Window
