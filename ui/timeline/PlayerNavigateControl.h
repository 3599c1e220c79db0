#pragma once
// The player strip along the bottom of the edit preview: the time counter, a seek bar showing
// the timeline's visible range and the frame range selection, the play/pause, stop, frame,
// section and range buttons. It drives edit playback through the player, moves the edit cursor
// and edits the scene's frame range selection.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/EventService.h"
#include "window/WindowControlRenderTarget.h"

namespace Control {
class IconButtonControl;
class LayoutControl;
class RepeatClickButtonControl;
class TrackBarControl;
}  // namespace Control
namespace Render {
enum class RenderTaskType : int32_t;
}
namespace Window {
class PopupMenu;
}

namespace Component {

class PreviewControl;
class TimeCounterControl;
class VolulmeButtonControl;
class ZoomButtonControl;

// A menu item, greyed unless enabled.
void insertMenuItem(Window::PopupMenu& menu, const wchar_t* text, bool enabled, std::function<void()> command);
// The playback items both strips' menus open with: play, pause, stop, play after filling the
// buffer and go to time, for edit or scene playback.
void addPlaybackMenuItems(Window::PopupMenu& menu, Render::RenderTaskType mode, std::function<void()> moveToTime);

class PlayerNavigateControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
    PlayerNavigateControl(PreviewControl& picture, Window::ControlContainer& container, int32_t height);
    ~PlayerNavigateControl() override;

    void procContextMenu(int32_t x, int32_t y) override;
    void procPaint() override;
    void procMove() override;

    void refresh();
    void updateButtons();
    // Play or pause (nothing while the edit preview is hidden), stop, and the range buttons.
    void playPause();
    void stop();
    void setRangeStart();
    void setRangeEnd();
    void clearRange();
    void buildMenu(Window::PopupMenu& menu);

    Control::TrackBarControl& seekBar() { return *seek_; }
    TimeCounterControl& timeCounter() { return *counter_; }
    Control::IconButtonControl& playButton() { return *play_; }
    Control::IconButtonControl& stopButton() { return *stop_; }
    Control::RepeatClickButtonControl& previousFrameButton() { return *previousFrame_; }
    Control::RepeatClickButtonControl& nextFrameButton() { return *nextFrame_; }
    Control::IconButtonControl& previousSectionButton() { return *previousSection_; }
    Control::IconButtonControl& nextSectionButton() { return *nextSection_; }
    Control::IconButtonControl& rangeStartButton() { return *rangeStart_; }
    Control::IconButtonControl& rangeEndButton() { return *rangeEnd_; }

private:
    void registerEvents();
    void rangeChanged(int32_t start, int32_t end);
    bool editPlaying() const;

    PreviewControl& picture_;
    Window::ControlContainer children_;
    std::unique_ptr<Control::LayoutControl> inner_, buttons_, right_;
    std::unique_ptr<VolulmeButtonControl> volume_;
    std::unique_ptr<ZoomButtonControl> zoom_;
    std::unique_ptr<TimeCounterControl> counter_;
    std::unique_ptr<Control::TrackBarControl> seek_;
    std::unique_ptr<Control::IconButtonControl> play_, stop_, previousSection_, nextSection_, rangeStart_, rangeEnd_;
    std::unique_ptr<Control::RepeatClickButtonControl> previousFrame_, nextFrame_;
    // What the seek bar shows: cursor, visible range, selection, last frame.
    int32_t shown_[6] = {-2, -2, -2, -2, -2, -2};
};

}  // namespace Component
