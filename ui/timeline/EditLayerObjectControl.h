#pragma once
// The object area of the timeline: one row per layer with the layer's objects as bars over
// their frames. It draws the rows (backgrounds, layer-range bands, tempo grid, objects with
// names and section marks, hover and focus outlines, the cursor), finds the part of an object
// under the pointer, and edits with the mouse: selection, the nine drag modes (moves, edge
// trims, section points, cursor, rubber band, pan, zoom, row height), snapping, the context
// menus and dropped files. Each drag step is one update section; each drag is one undo step.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "media/WindowTemporaryImage.h"
#include "window/WindowControlRenderTarget.h"

namespace Edit {
class Object;
class Scene;
}  // namespace Edit

namespace Window {
class PopupMenu;
}

namespace Component {

class EditComponent;

class EditLayerObjectControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
    enum HitPart : int32_t { kBody = 0, kLeftEdge = 1, kRightEdge = 2, kSection = 3 };
    enum DragMode : int32_t {
        kNone = 0, kMove, kLeft, kRight, kPoint, kCursor, kRubberBand, kPan, kZoom, kRowHeight
    };
    struct Hit {
        std::shared_ptr<Edit::Object> object;
        int32_t part = kBody;
        int32_t section = -1;
    };
    // The beat length and offset of the tempo grid in frames, and the beats per bar drawn; a
    // length of 0 when no grid can be drawn (too dense, or a tempo that is not a positive number).
    struct TempoGrid {
        double beat = 0, offset = 0;
        int32_t beatsPerBar = 0;
    };

    EditLayerObjectControl(EditComponent& owner, Window::WindowControl& parent, int32_t left);
    ~EditLayerObjectControl() override;

    void setLayerHeight(int32_t height);
    int32_t layerHeight() const { return rowHeight_; }
    int32_t sectionSize() const { return sectionSize_; }
    void paintLayer(int32_t layer);
    // Moves the painted rows by whole layers or frames (one of them zero) after the view moved,
    // painting only what was uncovered; false when it cannot, and then the area wants a repaint.
    bool scrollBy(int32_t layers, int32_t frames);
    void resetFocus();

    // Hit testing at area coordinates.
    std::shared_ptr<Edit::Object> hitTestObject(int32_t x, int32_t y) const;
    int32_t hitTestSection(const Edit::Object& object, int32_t x) const;
    Hit hitTestPart(const std::shared_ptr<Edit::Object>& object, int32_t x) const;
    const Hit& hover() const { return hover_; }
    TempoGrid tempoGrid() const;

    // Overlays drawn over saved pixels, outside the paint.
    void drawPlaybackCursor();
    void drawDropMarker(int32_t frame);
    void restoreOverlay();

    void procPaint() override;
    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseLeave() override;
    void procMouseHover() override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t x, int32_t y) override;
    bool procDragKey(UINT key) override;
    void procDragCancel() override;
    void procKeyRelease() override;
    void procCaptureEnd() override;
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procContextMenu(int32_t x, int32_t y) override;
    bool procFileDragOver(int32_t x, int32_t y, Window::DropRecord& record) override;
    bool procFileDrop(int32_t x, int32_t y, Window::DropRecord& record) override;
    void procFileDragLeave() override;

    // The layer menu (nothing selected) or the object menu, for the pointer at (x, y).
    void buildMenu(Window::PopupMenu& menu, int32_t x, int32_t y);
    void selectAllObject();
    void selectObjectAfterFrame();
    void selectObjectBeforeFrame();
    // Places the files on consecutive layers from the one under y at the frame under x; false
    // (with the error posted) at the first file no input takes.
    bool dropFiles(int32_t x, int32_t y, const std::vector<std::wstring>& files);

    // Snapping: the offset from `frame` to the nearest point within `distance` frames.
    int32_t getSnapFrame(int32_t frame, int32_t distance, bool skipSelected, bool withGrid, bool withCursor) const;
    int32_t snapPointerFrame(int32_t frame) const;
    int32_t snapDistance() const;

    // Drag steps (modes 1 to 4).
    void applyMove(int32_t& layerOffset, int32_t& frameOffset);
    void moveLeftEdge(int32_t& offset);
    void moveRightEdge(int32_t& offset);
    void moveObjectSectionFrame(int32_t& offset);
    int32_t dragMode() const { return mode_; }

private:
    struct MoveBounds {
        int32_t minLayer = 0, maxLayer = 0, first = 0, last = 0;
        struct Span {
            int32_t layer, first, last;
        };
        std::vector<Span> spans;
    };

    Edit::Scene& scene() const;
    int32_t rowTop(int32_t layer) const;
    int32_t areaHeight() const { return fullRect().h; }
    void paintRow(int32_t layer);
    void paintRows(int32_t from, int32_t to);
    void addRect(const char* key, const D2D1_RECT_F& rect);
    void fillRectsByKey();
    void paintObjects(int32_t layer, int32_t s, int32_t e);
    void paintHoverFocus(int32_t layer, int32_t s, int32_t e);
    void drawTempoGrid(const TempoGrid& grid, int32_t s, int32_t e);
    void drawLayerRangeBand(int32_t a, int32_t b, bool last, int32_t e);
    void drawSectionMarker(int32_t x, int32_t left, int32_t right, ID2D1Brush* brush);
    void addSectionMarker(std::vector<Media::IconShape::Point>& corners, int32_t x, int32_t left, int32_t right) const;
    // The object's sound drawn between pixels K and I; true when the name is not to be drawn.
    bool hasWaveform(const Edit::Object& object) const;
    bool drawWaveform(const std::shared_ptr<Edit::Object>& object, int32_t K, int32_t I);
    void drawEdgeMarker(int32_t x);
    void fillGradient(const char* key, int variant, float x0, float y0, float x1, float y1, bool vertical);
    static void setGradient(ID2D1Brush* brush, float x0, float y0, float x1, float y1);
    static bool uniformBrush(ID2D1Brush* brush);
    void fillRects(ID2D1Brush* brush, const std::vector<D2D1_RECT_F>& rects);
    void setHover(const Hit& hit);
    void repaintObjectRow(const std::shared_ptr<Edit::Object>& object);
    std::wstring objectText(const Edit::Object& object) const;
    void showMoveTimeTip();

    // Mouse editing.
    void beginDrag(int32_t mode, int32_t x, int32_t y);
    void beginObjectDrag(int32_t mode, int32_t x, int32_t y);
    void finishDrag(bool endClick);
    void endDrag();
    void prepareEdgeDrag(bool left);
    void prepareSectionDrag();
    void moveObjects(int32_t x, int32_t y);
    void snapDragFrame(int32_t& offset) const;
    bool findFreeOffset(int32_t& layerOffset, int32_t& frameOffset);
    bool collides(int32_t layerShift, int32_t frameShift, int32_t& obstacleFirst, int32_t& obstacleLast,
                  const MoveBounds::Span*& span) const;
    void refreshAfterStep(bool allRows, int32_t lastFrameBefore, int32_t layerShift = 0);
    int32_t limitStartMove(const Edit::Object& object, int32_t e) const;
    int32_t limitEndMove(const Edit::Object& object, int32_t e) const;
    int32_t limitSectionMove(const Edit::Object& object, bool shift, int32_t k, int32_t e) const;
    void notifyEdgeTrim();
    void selectRubberBand();
    void addToSelection(const std::shared_ptr<Edit::Object>& object);

    EditComponent& owner_;
    int32_t rowHeight_ = 24, sectionSize_ = 8, textTop_ = 0;
    float lineHeight_ = 12;
    Hit hover_;
    std::shared_ptr<Edit::Object> focus_;

    // Drag state.
    int32_t mode_ = kNone;
    int32_t pressX_ = 0, pressY_ = 0;
    int32_t pressFirstLayer_ = 0, pressFirstFrame_ = 0;
    int32_t pressLayer_ = 0, pressFrame_ = 0, dragLayer_ = 0, dragFrame_ = 0;
    int32_t pressZoom_ = 0, pressHeight_ = 0;
    bool moved_ = false, pointRightHalf_ = false;
    MoveBounds bounds_;
    std::vector<int32_t> recordedFrames_, recordedSections_;
    std::vector<const Edit::Object*> adjacent_;  // neighbours that follow a grabbed edge
    struct Band {
        int32_t left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
        bool shown() const { return width != 0 && height != 0; }
    } band_;

    // An overlay (playback cursor or drop marker) is on screen; it goes by drawing back the
    // pixels saved under it, or by painting its columns again when none could be saved.
    bool overlayShown_ = false;
    Media::WindowTemporaryImage overlayImage_, scrollImage_;
    int32_t stripLeft_ = 0, stripRight_ = INT32_MAX;  // the columns a paint of rows is limited to
    int32_t overlayLeft_ = 0, overlayRight_ = 0;       // the overlay's columns
    std::vector<Media::IconShape::Point> markers_;     // a row's section marks, filled at once
    // A row being painted: its shown objects (index in the layer's list and pixel columns), the
    // bodies of each brush and the bands, filled together.
    struct Shown {
        size_t index;
        int32_t K, I;
    };
    struct Batch {
        ID2D1Brush* brush;
        bool uniform;  // one colour everywhere: all bodies in one fill
        std::vector<D2D1_RECT_F> rects;
    };
    std::vector<Shown> shown_;
    std::vector<Batch> bodies_;
    std::vector<D2D1_RECT_F> audioBands_, clipBands_;
    std::vector<Media::IconShape::Point> corners_;
    struct Keyed {
        const char* key;
        std::vector<D2D1_RECT_F> rects;
    };
    std::vector<Keyed> keyed_;  // rectangles of style colours waiting for their fill

};

}  // namespace Component
