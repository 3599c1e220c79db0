#pragma once
// The scene preview window ("シーン再生"): shows and plays one chosen scene of the project at
// its own preview frame, independently of the scene on the timeline. The frame follows the edit
// cursor when the window shows the edited scene, or through the scene objects that use the
// edited scene. Dragging over the picture scrubs, a click plays or pauses, a right drag pans.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "media/FrameCapture.h"
#include "render/LevelMeter.h"
#include "render/PreviewPlayback.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlRenderTarget.h"

namespace Control {
class IconButtonControl;
class LayoutControl;
class RepeatClickButtonControl;
class TrackBarControl;
}  // namespace Control
namespace Edit {
class Object;
class Scene;
}  // namespace Edit
namespace Window {
class PopupMenu;
}

namespace Component {

class LevelMeterControl;
class PreviewControl;
class ScenePreviewComponent;
class TimeCounterControl;
class VolulmeButtonControl;
class WindowTitleControl;
class ZoomButtonControl;

// The player strip of the scene preview: counter, seek bar, play/pause, stop, previous and next
// frame, and at the right the volume, the picture's zoom and the scene choice. A right click
// opens its playback menu.
class SceneNavigateControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
    SceneNavigateControl(ScenePreviewComponent& owner, Window::ControlContainer& container, int32_t height);
    ~SceneNavigateControl() override;
    void procContextMenu(int32_t x, int32_t y) override;
    void procPaint() override;
    void procMove() override;
    void refresh();
    void buildMenu(Window::PopupMenu& menu);
    // The go-to-time dialog: seconds or frames of the previewed scene.
    void moveToTime();

    Control::TrackBarControl& seekBar() { return *seek_; }
    TimeCounterControl& timeCounter() { return *counter_; }
    Control::RepeatClickButtonControl& previousFrameButton() { return *previousFrame_; }
    Control::RepeatClickButtonControl& nextFrameButton() { return *nextFrame_; }
    Control::IconButtonControl& playButton() { return *play_; }
    Control::IconButtonControl& stopButton() { return *stop_; }
    VolulmeButtonControl& volumeButton() { return *volume_; }
    ZoomButtonControl& zoomButton() { return *zoom_; }
    Control::IconButtonControl& sceneButton() { return *sceneButton_; }

private:
    ScenePreviewComponent& owner_;
    Window::ControlContainer children_;
    std::unique_ptr<Control::LayoutControl> inner_, buttons_, right_;
    std::unique_ptr<TimeCounterControl> counter_;
    std::unique_ptr<Control::TrackBarControl> seek_;
    std::unique_ptr<Control::IconButtonControl> play_, stop_, sceneButton_;
    std::unique_ptr<VolulmeButtonControl> volume_;
    std::unique_ptr<ZoomButtonControl> zoom_;
    std::unique_ptr<Control::RepeatClickButtonControl> previousFrame_, nextFrame_;
    int32_t shownFrame_ = -2, shownLast_ = -2;
};

class ScenePreviewComponent : public Window::WindowClientRenderTarget,
                              public Event::EventInstance,
                              public Render::PreviewPlaybackTarget {
public:
    ScenePreviewComponent();
    ~ScenePreviewComponent() override;

    static ScenePreviewComponent* instance();
    void show() { setVisible(true); }

    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procLButtonUp(int32_t x, int32_t y) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procPaint() override;
    void procMove() override;
    void setVisible(bool visible) override;
    WindowClient* recreateClient() override;
    void buildContextMenu(Window::PopupMenu& menu) override;

    // Shown with a scene, and the edit preview lets the playback shortcut play it.
    bool scenePreviewActive() override;
    bool scenePreviewBusy() override { return false; }
    bool mainPreviewBusy() override { return false; }
    bool scenePreviewShown() override { return !isHidden(); }
    void showScenePreviewFrame(int32_t frame) override { setCurrentFrame(frame); }

    void setScene(int32_t id);
    void refreshScene();
    void setCurrentFrame(int32_t frame);
    // The frame of the previewed scene at which a linked scene object shows the edit cursor's
    // frame, nearest the preview frame; -1 when none does.
    int32_t findLinkedFrame() const;
    void setVisibleLevelMeterScene(bool visible);
    // Lays the window out again after a switch of the level meters and repaints it.
    void relayout() {
        layoutChildren();
        procPaint();
    }
    // Plays or pauses scene playback (nothing while hidden).
    void togglePlayback();
    void showSceneMenu();

    Edit::Scene* scene() const { return scene_.get(); }
    // The frame the strip shows: the playback frame while scene playback runs, else the
    // scene's preview frame (0 without a scene).
    int32_t shownFrame() const;
    bool scenePlaying() const;
    PreviewControl& picture() { return *picture_; }
    LevelMeterControl& levelMeter() { return *levelMeter_; }
    SceneNavigateControl& player() { return *player_; }
    WindowTitleControl& titleBar() { return *title_; }
    int32_t videoRequests() const { return videoRequests_; }

    int32_t displayZoom = 0;
    int32_t linkCursorFrame = 1;
    int32_t linkSceneFrame = 1;

private:
    void registerEvents();
    void layoutChildren();
    void onRenderFinished(int32_t type);

    System::Config config_{"Window.scene.preview"};
    int32_t playerControlHeight_ = 28, levelMeterWidth_ = 16, titleHeight_ = 20;
    std::shared_ptr<Edit::Scene> scene_;
    std::vector<std::shared_ptr<Edit::Object>> linked_;
    Media::FrameCapture captured_;
    Render::LevelMeterFrame levels_;
    std::mutex levelMutex_;
    Window::ControlContainer container_;
    std::unique_ptr<Control::LayoutControl> area_;
    std::unique_ptr<WindowTitleControl> title_;
    std::unique_ptr<PreviewControl> picture_;
    std::unique_ptr<LevelMeterControl> levelMeter_;
    std::unique_ptr<SceneNavigateControl> player_;
    int32_t pressFrame_ = 0;
    int32_t videoRequests_ = 0;
};

}  // namespace Component
