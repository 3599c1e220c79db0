#pragma once
// The edit preview window ("プレビュー編集"): the frame at the edit cursor of the current scene
// with the anchors of its objects, a level meter at its right and the player strip along its
// bottom. It asks the render workers for a new frame at every change of cursor, scene, focus,
// section or object; the workers' callbacks capture the frame, swap the anchors into the hand-off
// record and post command 0 (1 for levels); the user-interface side shows them. It also shows the
// frames of edit playback and takes dropped projects, language files and media files.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "media/FrameCapture.h"
#include "render/LevelMeter.h"
#include "ui/timeline/PreviewControl.h"
#include "window/WindowClientRenderTarget.h"

namespace Anchor {
class AnchorList;
}
namespace Edit {
class Scene;
}
namespace Media {
class AudioBuffer;
}

namespace Component {

class LevelMeterControl;
class PlayerNavigateControl;

class PreviewEditComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    PreviewEditComponent();
    ~PreviewEditComponent() override;

    static PreviewEditComponent* instance();
    void show() { setVisible(true); }

    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procContextMenu(int32_t x, int32_t y) override;
    bool procFileDragOver(int32_t x, int32_t y, Window::DropRecord& record) override;
    bool procFileDrop(int32_t x, int32_t y, Window::DropRecord& record) override;
    void procFileDragLeave() override;
    void procPaint() override;
    void procMove() override;
    void setVisible(bool visible) override;
    WindowClient* recreateClient() override;
    void buildContextMenu(Window::PopupMenu& menu) override;

    // Asks the render workers for the frame of the current scene (nothing while hidden or while
    // edit playback runs).
    void requestRender(int32_t frame);
    // The grid lines of the scene's XY grid and arbitrary axes as snap-target anchors.
    static void addGridAnchors(const Edit::Scene& scene, uint32_t width, uint32_t height, Anchor::AnchorList& anchors);
    // Peak (the largest absolute sample) and RMS of both channels in dB into a level record.
    static void measureLevels(const Media::AudioBuffer& buffer, Render::LevelMeterFrame& levels);
    void setVisibleLevelMeter(bool visible);
    // Renders the cursor frame once more and puts it on the clipboard, with its alpha or opaque.
    void copyFrameToClipboard(bool withAlpha);
    // Adds the object of the anchor under the pointer to the selection, as a click would.
    void selectAnchorObjectAt(int32_t x, int32_t y);

    PreviewControl& picture() { return *picture_; }
    LevelMeterControl& levelMeter() { return *levelMeter_; }
    PlayerNavigateControl& player() { return *player_; }
    Media::FrameCapture& capturedFrame() { return captured_; }
    // Render requests made so far (video, audio), for the tests and the benchmark.
    int32_t videoRequests() const { return videoRequests_; }
    int32_t audioRequests() const { return audioRequests_; }
    // The number (counted as videoRequests) of the request whose frame the picture shows last.
    int32_t shownRequest() const { return shownRequest_; }
    // Frames the render workers handed this window (a request replaced while queued gives none).
    int32_t renderedFrames() const { return renderedFrames_; }

    // Where the last edit-preview frame spent its time on the way to the screen, as steady-clock
    // milliseconds, for the latency benchmark: asked for, rendered (the callback entered),
    // captured, taken up on the user-interface thread, and drawn.
    struct FrameTrace {
        std::atomic<double> requested{0}, rendered{0}, captured{0}, arrived{0}, shown{0};
        static double now();
    };
    const FrameTrace& frameTrace() const { return trace_; }

    int32_t displayZoom = 0;
    int32_t shortcutScenePlaybackPriority = 1;

private:
    void registerEvents();
    void installDisplayMenuAccess();
    void layoutChildren();
    void onVideoFrame(int32_t frame, int32_t request, const PreviewControl::ShownArea& area, Media::RenderBuffer& buffer,
                      Anchor::AnchorList& anchors);
    // The histogram window is shown: it counts the whole frame, so the capture keeps it whole.
    static bool histogramShown();
    void onAudioFrame(int32_t frame, Media::AudioBuffer& buffer);
    void onRenderFinished(int32_t type, int32_t frame);
    void onLevelsFinished(int32_t type);
    int32_t cursorFrame() const;
    // The first layer at or below the timeline's first shown one with no object at the frame.
    int32_t findDropLayer(int32_t frame) const;

    System::Config config_{"Window.preview"};
    int32_t playerControlHeight_ = 28, levelMeterWidth_ = 16;
    Media::FrameCapture captured_;
    AnchorHandOff anchors_;
    Render::LevelMeterFrame levels_;
    std::mutex levelMutex_;
    Window::ControlContainer container_;
    std::unique_ptr<PreviewControl> picture_;
    std::unique_ptr<LevelMeterControl> levelMeter_;
    std::unique_ptr<PlayerNavigateControl> player_;
    int32_t videoRequests_ = 0, audioRequests_ = 0;
    std::atomic<int32_t> renderedRequest_{0};  // the request captured last, written by the render worker
    std::atomic<int32_t> renderedFrames_{0};
    int32_t shownRequest_ = 0;
    FrameTrace trace_;
};

}  // namespace Component
