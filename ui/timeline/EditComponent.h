#pragma once
// The timeline window ("レイヤー編集"): the time gauge, the layer headers, the object area, the
// scene button, the zoom gauge and both scroll bars. It converts between frames and pixels,
// keeps the displayed frame and layer ranges (stored in the scene), the zoom and the row
// height, owns the "Edit" display switches and answers the model's change events.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "plugin/TimelineView.h"
#include "window/ButtonControl.h"
#include "ui/timeline/EditTextCache.h"
#include "window/WindowClientRenderTarget.h"

namespace Control {
class LayoutControl;
class RectControl;
class ScrollBarControl;
class ZoomGaugeControl;
}  // namespace Control

namespace Edit {
class EditService;
class Object;
class Scene;
}  // namespace Edit

namespace Window {
class PopupMenu;
}

namespace Component {

class EditLayerHeaderControl;
class EditLayerObjectControl;
class TimeGaugeControl;

class EditComponent : public Window::WindowClientRenderTarget, public Event::EventInstance, public Plugin::TimelineView {
public:
    struct LayerHeightPreset {
        std::wstring label;
        int32_t height;
    };
    // The "Edit" display switches of the window (on/off integers).
    struct Options {
        int32_t displayLayerRange = 1, tempoGrid = 0, showMoveObjectTime = 1, layerWheelMode = 0;
        int32_t displayObjectNameFromHead = 0, displayWaveform = 1, hideObjectNameWaveform = 0;
        int32_t displayAbsoluteWaveform = 0, displayScrollBarUp = 0, separateVideoAudio = 0;
        int32_t displayFrameCursorWide = 1, zoomFrameByCursorFrame = 1;
    };
    // The current scene's name: a click lists the scenes; the context menu (a right click) is the
    // scene's own menu instead of the window's.
    class SceneButtonControl : public Control::TextButtonControl {
    public:
        SceneButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alignment)
            : TextButtonControl(parent, x, y, w, h, alignment) {
            acceptsContextMenu = true;
        }
        void procContextMenu(int32_t x, int32_t y) override;
        void procMouseHover() override;
    };

    EditComponent();
    ~EditComponent() override;

    static EditComponent* instance();
    void show() { setVisible(true); }

    // Frame and pixel arithmetic of the window (64-bit, truncating).
    static int32_t frameToX(int64_t zoom, int64_t first, int64_t frame) {
        return int32_t((zoom * (frame - first) + 5000) / 10000);
    }
    static int32_t xToFrame(int64_t zoom, int64_t first, int64_t x) { return int32_t(x * 10000 / zoom + first); }
    static int32_t visibleFrameCount(int64_t width, int64_t zoom) {
        const int64_t v = width * 10000 / zoom + 1;
        return v > 0 ? int32_t(v) : 0;
    }
    int32_t frameX(int64_t frame) const;
    int32_t frameAtX(int64_t x) const;
    int32_t zoom() const;
    int32_t firstFrame() const;
    int32_t firstLayer() const;

    void procPaint() override;
    void procMove() override;
    void buildContextMenu(Window::PopupMenu& menu) override;
    // Builds a new timeline in the window it now lives in (its own or the main window), as
    // every control draws into and takes input from the window it was made in.
    WindowClient* recreateClient() override;
    // The option menu at the head of the window's and the layer menu's context menus.
    void appendOptionMenu(Window::PopupMenu& menu);

    bool setDisplayStartFrame(int32_t frame, bool force);
    bool setDisplayLayer(int32_t layer, bool force);
    void setFrameZoom(int32_t zoom);
    void setZoom(int32_t zoom, int32_t frame, bool frameIsStart);
    void setDisplayPosition(int32_t layer, int32_t frame);
    bool setDisplayAndCursor(int32_t layer, int32_t frame, int32_t cursor, int32_t currentLayer);
    void refreshDisplay(int32_t layer);
    // As refreshDisplay, repainting only the given rows of the object area (all when empty) while
    // the view stays where it is.
    void refreshDisplayRows(const std::vector<int32_t>& layers);
    void repaintParts(bool objects, bool layers, bool frames, bool cursor, int32_t layer);
    void setLayerHeight(int32_t height);
    void changeLayerHeightRelative(int32_t step);
    void applyLayerHeight(int32_t height);
    void updateSelectAnchor(int32_t frame);
    void setFrameSelectRange(int32_t start, int32_t end);
    int32_t getAutoScrollStartFrame(int32_t x) const;
    // Grows the scene's layer records up to the layer scroll range; opens an update section only
    // when the list must grow, so a paint never waits for a render holding the model.
    void ensureLayerRecords();
    void loadLayerHeightMenu();
    void reloadScene();
    // Runs the grid (BPM) dialog on the current scene.
    void runGridTempoDialog();
    // Repaints the object area and the headers in one draw scope (a layer's hover changed).
    void repaintLayerRow(int32_t layer);
    // Keeps the point (client coordinates of the window the timeline lives in) where the mouse
    // last moved or pressed over the object area or the layer headers.
    void noteMouse(const Window::WindowControl& control, int32_t x, int32_t y);

    // What plug-ins' edit calls ask of the timeline.
    bool mouseLayerFrame(int32_t& layer, int32_t& frame) override;
    bool screenLayerFrame(int32_t x, int32_t y, int32_t& layer, int32_t& frame) override;
    int32_t shownFrameCount() const override { return visibleFrames_; }
    int32_t shownLayerCount() const override { return visibleLayers_; }
    void scrollTo(int32_t layer, int32_t frame) override { setDisplayPosition(layer, frame); }
    void selectFrameRange(int32_t start, int32_t end) override { setFrameSelectRange(start, end); }
    void repaintAll() override { refreshDisplay(-1); }

    int32_t visibleLayers() const { return visibleLayers_; }
    int32_t visibleFrames() const { return visibleFrames_; }
    int32_t layerRange() const { return layerRange_; }
    int32_t frameRange() const { return frameRange_; }
    int32_t layerHeight() const { return layerHeight_; }
    int32_t objectAreaWidth() const;
    const std::vector<LayerHeightPreset>& presets() const { return presets_; }

    Options options;
    EditTextCache texts;  // the texts of the object area, the headers and the gauge
    int32_t selectAnchor = 0;

    EditLayerObjectControl& objectArea() { return *objects_; }
    EditLayerHeaderControl& layerHeader() { return *headers_; }
    TimeGaugeControl& timeGauge() { return *timeGauge_; }
    Control::ZoomGaugeControl& zoomGauge() { return *zoomGauge_; }
    Control::ScrollBarControl& horizontalBar() { return *hbar_; }
    Control::ScrollBarControl& verticalBar() { return *vbar_; }
    SceneButtonControl& sceneButton() { return *sceneButton_; }

private:
    // Where an edited object stood when the timeline last drew it for an edit.
    struct EditedPlace {
        const Edit::Object* object = nullptr;
        int32_t scene = -1, layer = -1, start = 0, end = 0;
        uint64_t lists = 0;  // the scene's list generation: another object may have come or gone
        bool operator==(const EditedPlace&) const = default;
    };
    // The reaction to an edit: the edited object's row when nothing else can show the change,
    // else the whole area.
    void refreshEditedObject(const std::shared_ptr<Edit::Object>& object);
    // Layer and frame of a client point; true inside the object area.
    bool clientLayerFrame(POINT point, int32_t& layer, int32_t& frame) const;
    Edit::EditService& edit() const;
    Edit::Scene& scene() const;
    void placeScrollStrip();
    void registerEvents();
    void updateCursorFrame(int32_t frame);
    void updateCurrentLayer(int32_t layer);
    void onRenderFinished(int32_t type, int32_t frame);
    void openSceneMenu();

    System::Config config_{"Edit"};
    int32_t gaugeHeight_ = 24, headerWidth_ = 80, scrollBarSize_ = 20;
    int32_t defaultHeight_ = 24, layerHeight_ = 24, minHeight_ = 24, maxHeight_ = 24;
    int32_t visibleLayers_ = 0, visibleFrames_ = 0, layerRange_ = 0, frameRange_ = 0;
    int32_t paintedCursor_ = -1, paintedLayer_ = -1;
    POINT lastMouse_{-1, -1};
    bool mouseSeen_ = false;
    std::vector<LayerHeightPreset> presets_;

    Window::ControlContainer container_;
    std::unique_ptr<Control::LayoutControl> mainArea_, topStrip_, lowerArea_, scrollStrip_;
    std::unique_ptr<Control::ScrollBarControl> vbar_;
    std::unique_ptr<Control::RectControl> corner_;
    std::unique_ptr<SceneButtonControl> sceneButton_;
    std::unique_ptr<TimeGaugeControl> timeGauge_;
    std::unique_ptr<EditLayerHeaderControl> headers_;
    std::unique_ptr<EditLayerObjectControl> objects_;
    std::unique_ptr<Control::ZoomGaugeControl> zoomGauge_;
    std::unique_ptr<Control::ScrollBarControl> hbar_;
    EditedPlace lastEdited_;
};

}  // namespace Component
