/*
 * Paints the object rows of the timeline and works out which object, edge or section point lies
 * under the mouse. The painting comes together in paintRows: a full paint, the repaint of one row,
 * a scroll and the removal of an overlay differ in the rows they pass and in the column strip they
 * set before the call. Mouse moves run through the hit tests into hover_, and the painters read
 * hover_, the focus and the scene at paint time, so state is changed first and the rows are
 * painted after. The playback cursor and the drop marker are overlays laid over the finished
 * picture, with the pixels below saved so that the line can be taken away without a full paint.
 */
#include "ui/timeline/EditLayerObjectControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/ResourceService.h"
#include "core/Text.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "project/EditService.h"
#include "project/EffectManager.h"
#include "project/Layer.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerHeaderControl.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

// Style keys of an object type: the unselected gradient and the selected colour.
std::pair<const char*, const char*> typeColors(int32_t type) {
    // A type outside 1 to 9 gets the control colours.
    switch (type) {
    case 1: case 3: return {"ObjectVideo", "ObjectVideoSelect"};
    case 2: return {"ObjectAudio", "ObjectAudioSelect"};
    case 4: case 6: return {"ObjectVideoFilter", "ObjectVideoFilterSelect"};
    case 5: return {"ObjectAudioFilter", "ObjectAudioFilterSelect"};
    case 7: case 9: return {"ObjectVideoEffect", "ObjectVideoEffectSelect"};
    case 8: return {"ObjectAudioEffect", "ObjectAudioEffectSelect"};
    default: return {"ObjectControl", "ObjectControlSelect"};
    }
}

// "[-]mm:ss.cc" of a length in seconds, minutes not wrapped at 60.
std::wstring lengthText(double seconds) {
    // Works on the magnitude and puts the sign in front, so that the division and remainder never
    // meet a negative number. Hundredths are cut off, not rounded: -75.5 gives 75 whole seconds
    // and the text "-01:15.50".
    const double a = std::fabs(seconds);
    const int64_t whole = int64_t(a);
    wchar_t text[64];
    std::swprintf(text, 64, L"%ls%02d:%02d.%02d", seconds < 0 ? L"-" : L"", int(whole / 60), int(whole % 60),
                  int(int64_t(a * 100) % 100));
    return text;
}

std::wstring timeText(double seconds) {
    wchar_t text[16];
    System::formatTimeCentiseconds(text, seconds);
    return text;
}

}  // namespace

EditLayerObjectControl::EditLayerObjectControl(EditComponent& owner, Window::WindowControl& parent, int32_t left)
    : WindowControlRenderTarget(parent, left, 0, 0, 0), owner_(owner) {
    acceptsRightButton = true;
    acceptsWheel = true;
    acceptsContextMenu = true;
    acceptsFiles = true;
    // The layout value falls back to 8; without a settings service the member is left as it is.
    if (auto* settings = System::Singleton<Setting::SettingService>::instance())
        sectionSize_ = settings->layout().findValue("LayerSectionSize").toIntOr(8);
    lineHeight_ = Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kLayerObject].getHeight();
    // Taken before listening for changes, so that the first focus event already knows which row
    // has to lose its outline.
    focus_ = scene().focus;
    if (Event::EventService* e = eventService()) {
        // The handlers capture this, so they must not outlive the control; they are registered
        // under this owner key.
        const void* o = eventOwner();
        e->focusObjectChanged.add(o, [this](const std::shared_ptr<Edit::Object>& object) {
            // focus_ is replaced before either row is painted, because paintHoverFocus reads it:
            // painted earlier, the old row would get its outline again.
            std::shared_ptr<Edit::Object> old = std::exchange(focus_, object);
            repaintObjectRow(old);
            repaintObjectRow(focus_);
        });
        // A selection change can touch objects on several rows, so the whole control is painted
        // instead of single rows.
        e->selectionChanged.add(o, [this] { repaint(); });
        e->waveformUpdated.add(o, [this] { repaint(); });
    }
}

EditLayerObjectControl::~EditLayerObjectControl() = default;

Edit::Scene& EditLayerObjectControl::scene() const {
    // Neither the service nor the current scene is checked, so both must exist before a method
    // here asks for the scene.
    return *System::Singleton<Edit::EditService>::instance()->currentScene;
}

// Takes over the scene's focus without painting, unlike the focus event; the caller has to see to
// the repaint.
void EditLayerObjectControl::resetFocus() { focus_ = scene().focus; }

void EditLayerObjectControl::setLayerHeight(int32_t height) {
    // At least 1, as hitTestObject divides by the row height.
    rowHeight_ = std::max(1, height);
    // Centres the text in the body, which starts 2 pixels below the section strip. With a row of
    // 24, a section size of 8 and a line height of 12, the body has 14 pixels, 1 is left above the
    // text, and the top is 8 + 2 + 1 = 11.
    textTop_ = sectionSize_ + 2 + int32_t((float(rowHeight_ - sectionSize_ - 2) - lineHeight_) / 2);
}

// Relative to the first visible layer, so layers scrolled off the top give a negative value.
int32_t EditLayerObjectControl::rowTop(int32_t layer) const { return (layer - owner_.firstLayer()) * rowHeight_; }

void EditLayerObjectControl::procPaint() {
    // Done before painting, as paintRows reads the layer record of the rows it draws.
    owner_.ensureLayerRecords();
    DrawScope scope(*this);
    if (!scope) return;
    paintRows(owner_.firstLayer(), owner_.firstLayer() + owner_.visibleLayers());
    if (band_.shown()) {
        drawing().drawRect(brush("BorderSelect"), float(band_.left), float(band_.top), float(band_.right - band_.left),
                           float(band_.bottom - band_.top), 2.0f);
    }
    // paintRows does this too, but not when it returns early for an empty range of rows.
    overlayShown_ = false;
    overlayImage_.clear();
}

void EditLayerObjectControl::paintLayer(int32_t layer) {
    // A layer above the first visible one passes this test and is dropped by paintRows, whose
    // clamped range is then empty.
    if (layer < 0 || layer >= owner_.firstLayer() + owner_.visibleLayers()) return;
    DrawScope scope(*this);
    if (scope) paintRow(layer);
}

// Scrolls by moving the pixels already drawn and painting what that uncovers. The owner's first
// layer and frame must hold the new position by now, as the uncovered rows are counted from them.
// False means that the picture was not scrolled and has to be painted in full.
bool EditLayerObjectControl::scrollBy(int32_t layers, int32_t frames) {
    const int32_t w = fullRect().w, height = areaHeight();
    const int64_t dx = int64_t(frames) * owner_.zoom();
    // Exactly one direction may change, by whole pixels: at a zoom of 25000, 2.5 pixels a frame, 4
    // frames make 10 pixels and pass, while 3 frames make 7.5 and fail. The selection band and
    // names pinned to the left edge do not move with the rows, so shifted pixels would show them
    // in the wrong place.
    if ((layers != 0) == (frames != 0) || dx % 10000 != 0 || band_.shown() || owner_.options.displayObjectNameFromHead)
        return false;
    // Pixels move left (or up) by the shift; the rows or the strip uncovered are painted.
    const int32_t shiftX = int32_t(dx / 10000), shiftY = layers * rowHeight_;
    if (std::abs(shiftX) >= w || std::abs(shiftY) >= height) return false;
    // The overlay line has to go first, or it would be moved along with the rows and stay in the
    // picture.
    restoreOverlay();
    DrawScope scope(*this);
    if (!scope) return true;
    // Saves the part that stays in view. In a control 800 wide, a shift of 10 saves the columns
    // from 10 on and puts them back at 0; a shift of -10 saves from 0 and puts them back at 10.
    if (!scrollImage_.pushImage(drawing(), std::max(0, shiftX), std::max(0, shiftY), w - std::abs(shiftX),
                                height - std::abs(shiftY)))
        return false;
    scrollImage_.popImage(-shiftX, -shiftY);
    const int32_t first = owner_.firstLayer(), count = owner_.visibleLayers();
    // One row more than was uncovered is painted, as the row next to them may have been cut off by
    // the edge. With first 5, count 10 and layers 2, rows 12 to 14 are painted.
    if (layers > 0) {
        paintRows(std::max(first, first + count - layers - 1), first + count);
    } else if (layers < 0) {
        paintRows(first, std::min(first + count, first - layers + 1));
    } else {
        // The uncovered columns: for a width of 800, a shift of 10 leaves 790 to 800 and a shift
        // of -10 leaves 0 to 10.
        stripLeft_ = shiftX > 0 ? w - shiftX : 0;
        stripRight_ = shiftX > 0 ? w : -shiftX;
        paintRows(first, first + count);
        // Back to the full range, as later paints read the same two members and would otherwise
        // stay limited to the strip.
        stripLeft_ = 0, stripRight_ = INT32_MAX;
    }
    return true;
}

void EditLayerObjectControl::repaintObjectRow(const std::shared_ptr<Edit::Object>& object) {
    // An object with a negative layer lies on no row, so there is nothing to paint.
    if (object && object->layer >= 0) paintLayer(object->layer);
}

void EditLayerObjectControl::fillGradient(const char* key, int variant, float x0, float y0, float x1, float y1,
                                          bool vertical) {
    // The gradient line belongs to the brush and not to the fill, so it is placed anew before the
    // rectangle is drawn. It runs from left to right, or down the left edge when vertical.
    ID2D1Brush* b = brushes().brush(key, variant);
    setGradient(b, x0, y0, vertical ? x0 : x1, vertical ? y1 : y0);
    drawing().fillRect(b, x0, y0, x1 - x0, y1 - y0);
}

void EditLayerObjectControl::setGradient(ID2D1Brush* b, float x0, float y0, float x1, float y1) {
    Media::RenderTarget::setGradientLine(b, x0, y0, x1, y1);
}

void EditLayerObjectControl::paintRow(int32_t n) { paintRows(n, n + 1); }

// Rows never overlap, so each layer of the picture (backgrounds, the scene's end, separators,
// objects, section marks, outlines, the cursor) is laid over all rows before the next: the
// picture of painting the rows in turn, with what looks alike across rows filled in one call.
void EditLayerObjectControl::paintRows(int32_t from, int32_t to) {
    // Rows out of view are cut off here, so callers may pass a range that reaches past the visible
    // layers.
    from = std::max(from, owner_.firstLayer());
    to = std::min(to, owner_.firstLayer() + owner_.visibleLayers());
    if (from >= to) return;
    const Edit::Scene& sc = scene();
    const int32_t w = fullRect().w, h = rowHeight_;
    // One frame past the last whole one, so that a frame cut by the right edge is painted too. A
    // width of 800 at zoom 25000 holds 320 frames, and e is s + 321.
    const int32_t s = owner_.firstFrame(), e = s + int32_t(int64_t(w) * 10000 / owner_.zoom()) + 1;
    Media::RenderTarget& d = drawing();
    // A clip also moves the origin to its corner. From here y is 0 at the top of the first painted
    // row, and inside a row's own clip it is 0 at the top of that row.
    d.pushClip(0, float(rowTop(from)), float(w), float((to - from) * h));
    // A strip of the rows (the part a scroll uncovered): a second clip, intersected with the
    // rows', that keeps their origin.
    const bool strip = stripLeft_ > 0 || stripRight_ < w;
    if (strip) {
        d.pushClip(float(stripLeft_), 0, float(stripRight_ - stripLeft_), float((to - from) * h));
        // For a strip starting at 790 the first clip moves the origin there and this one moves it
        // back by 790, so x keeps its meaning while the drawing stays cut to the strip.
        d.pushClip(float(-stripLeft_), 0, float(w), float((to - from) * h));
    }
    auto top = [&](int32_t n) { return float((n - from) * h); };
    for (int32_t n = from; n < to; ++n) {
        // The first match wins: a hovered layer shows the hover colour even when it is the current
        // or a hidden one.
        const char* body = n == owner_.layerHeader().hoverLayer()             ? "LayerHover"
                           : n == sc.cursorLayer                              ? "LayerSelect"
                           : sc.getLayerObjectList(n).layer->hide             ? "LayerDisable"
                                                                              : "Layer";
        addRect(body, D2D1::RectF(0, top(n), float(w), top(n) + float(h)));
    }
    fillRectsByKey();
    if (owner_.options.displayLayerRange || owner_.options.tempoGrid) {
        // Worked out once for the whole call. The beat stays at 0 when the option is off or the
        // lines would be too close, and the rows then skip the grid.
        const TempoGrid grid = owner_.options.tempoGrid ? tempoGrid() : TempoGrid{};
        for (int32_t n = from; n < to; ++n) {
            bool clipped = false;  // the row's clip, for rows that have something of these
            auto clip = [&] {
                if (!clipped) d.pushClip(0, top(n), float(w), float(h)), clipped = true;
            };
            if (owner_.options.displayLayerRange)
                sc.enumObjectInRange(n, s, e, [&](int32_t a, int32_t b, bool last) {
                    clip();
                    drawLayerRangeBand(a, b, last, e);
                });
            if (grid.beat > 0) clip(), drawTempoGrid(grid, s, e);
            if (clipped) d.popClip();
        }
    }
    // The scene's end, with its line; the separator line at the top of each row.
    const int32_t end = owner_.frameX(int64_t(sc.lastFrame) + 1);
    // The area starts at the first frame after the scene's last and covers the bodies and range
    // bands there. The current layer keeps its selected colour in it.
    if (end <= w) {
        for (int32_t n = from; n < to; ++n)
            addRect(n == sc.cursorLayer ? "LayerSelect" : "LayerDisable", D2D1::RectF(float(end), top(n), float(w), top(n) + float(h)));
        // The end line lies on the area just collected, so the area is drawn before the line is
        // added.
        fillRectsByKey();
        for (int32_t n = from; n < to; ++n) addRect("GuideLine", D2D1::RectF(float(end), top(n) + 1, float(end + 1), top(n) + float(h)));
        fillRectsByKey();
    }
    for (int32_t n = from; n < to; ++n) addRect("Border", D2D1::RectF(-1, top(n), float(w + 1), top(n) + 1));
    fillRectsByKey();
    // Each row's section marks in one fill: a geometry of a few hundred triangles costs Wine's
    // Direct2D more to lay out than the calls it saves.
    for (int32_t n = from; n < to; ++n) {
        // The marks are collected in this row's coordinates, so they are drawn inside its clip and
        // emptied before the next row. Drawn after the row's objects, they are not covered by a
        // neighbour's body or name.
        d.pushClip(0, top(n), float(w), float(h));
        paintObjects(n, s, e);
        d.fillTriangles(brush("ObjectSection"), markers_);
        markers_.clear();
        d.popClip();
    }
    // The hover and focus outlines, on the one or two rows they lie on.
    const int32_t hoverLayer = hover_.object ? hover_.object->layer : -1, focusLayer = focus_ ? focus_->layer : -1;
    // A missing object gives -1, which lies below the first row and is skipped. When both objects
    // share a row the second entry becomes -1 too, so that their outlines are not drawn twice over
    // each other.
    for (int32_t n : {hoverLayer, focusLayer == hoverLayer ? -1 : focusLayer}) {
        if (n < from || n >= to) continue;
        d.pushClip(0, top(n), float(w), float(h));
        paintHoverFocus(n, s, e);
        d.popClip();
    }
    const int32_t c = sc.cursorFrame;
    if (c >= s && c <= e) {
        const int32_t a = owner_.frameX(c), b = owner_.frameX(int64_t(c) + 1);
        // A frame of one pixel or less has no width to fill, so the cursor is then a single column
        // even with the wide option.
        const bool wide = b - a > 1 && owner_.options.displayFrameCursorWide;
        for (int32_t n = from; n < to; ++n)
            addRect(wide ? "FrameCursorWide" : "FrameCursor",
                    D2D1::RectF(float(a), top(n) + 1, float(wide ? b : a + 1), top(n) + float(h)));
        fillRectsByKey();
    }
    if (strip) d.popClip(), d.popClip();
    d.popClip();
    // The saved pixels show the rows as they were before this paint; putting them back later would
    // bring the old picture back.
    overlayShown_ = false;
    overlayImage_.clear();
}

void EditLayerObjectControl::addRect(const char* key, const D2D1_RECT_F& rect) {
    // Adding draws nothing. Whatever has to lie above these rectangles must wait until
    // fillRectsByKey has run.
    auto found = std::find_if(keyed_.begin(), keyed_.end(), [&](const Keyed& k) { return k.key == key; });
    if (found == keyed_.end()) found = keyed_.insert(keyed_.end(), {key, {}});
    found->rects.push_back(rect);
}

// The rectangles added since the last call, one fill for each colour key. Each batch holds one
// rectangle a row, and rows never overlap, so the order of the keys changes nothing.
void EditLayerObjectControl::fillRectsByKey() {
    for (const Keyed& k : keyed_) fillRects(brush(k.key), k.rects);
    keyed_.clear();
}

// Whether every point of the brush has one colour: a solid brush, or a gradient whose stops
// all hold the same colour (the default style's object colours), so that where it starts and
// ends changes nothing.
bool EditLayerObjectControl::uniformBrush(ID2D1Brush* b) {
    Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> gradient;
    // No brush, or one that is not a linear gradient, counts as uniform.
    if (!b || FAILED(b->QueryInterface(IID_PPV_ARGS(&gradient)))) return true;
    Microsoft::WRL::ComPtr<ID2D1GradientStopCollection> collection;
    gradient->GetGradientStopCollection(&collection);
    // When the stops can't be read, or there are more than the array holds, the answer is false.
    // That costs speed but not correctness, as the caller then places the gradient on each body
    // separately.
    if (!collection) return false;
    D2D1_GRADIENT_STOP stops[8];
    const UINT32 count = collection->GetGradientStopCount();
    if (count == 0 || count > 8) return false;
    collection->GetGradientStops(stops, count);
    return std::all_of(stops, stops + count, [&](const D2D1_GRADIENT_STOP& stop) {
        const D2D1_COLOR_F& a = stop.color, &c = stops[0].color;
        return a.r == c.r && a.g == c.g && a.b == c.b && a.a == c.a;
    });
}

// Rectangles of one brush in one call: a path of two triangles each, as each drawing call
// costs far more than its shape where Direct2D is slow (under Wine).
void EditLayerObjectControl::fillRects(ID2D1Brush* b, const std::vector<D2D1_RECT_F>& rects) {
    if (rects.empty()) return;
    // A single rectangle gains nothing from a path, so it takes the plain call.
    if (rects.size() == 1) {
        const D2D1_RECT_F& r = rects.front();
        drawing().fillRect(b, r.left, r.top, r.right - r.left, r.bottom - r.top);
        return;
    }
    corners_.clear();
    for (const D2D1_RECT_F& r : rects) {
        corners_.insert(corners_.end(), {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}});
        corners_.insert(corners_.end(), {{r.left, r.top}, {r.right, r.bottom}, {r.left, r.bottom}});
    }
    drawing().fillTriangles(b, corners_);
}

// Draws one row's bodies, bands, waveforms and names, with y counted from the top of the row, so
// the caller must have pushed the row's clip. The section marks are not drawn here but left in
// markers_ for the caller.
void EditLayerObjectControl::paintObjects(int32_t n, int32_t s, int32_t e) {
    const Edit::Scene& sc = scene();
    const Edit::LayerObjectList& list = sc.getLayerObjectList(n);
    const bool hidden = list.layer->hide != 0;
    const int32_t h = rowHeight_, S = sectionSize_;
    Media::RenderTarget& d = drawing();
    // The objects shown in the row, with their pixel columns.
    shown_.clear();
    // The right edge of the last object that was widened to one pixel, starting far left of the
    // view. An object at columns 40 to 40 is drawn as 40 to 41 and sets this to 41; a following
    // one at 40 to 40 is skipped, and one at 40 to 43 begins at 41. Tiny objects thus don't pile
    // up on one column.
    int32_t L = -100000;
    for (size_t i = list.lowerBound(s); i < list.objects.size(); ++i) {
        const Edit::Object& o = *list.objects[i];
        // The stop relies on the list being in the order of start frames.
        if (o.start > e) break;
        int32_t K = owner_.frameX(o.start), I = owner_.frameX(int64_t(o.end) + 1);
        if (K < L) {
            if (I <= L) continue;
            K = L;
        }
        if (I == K) I = K + 1, L = I;
        // A pixel of margin on either side keeps objects that just touch the strip.
        if (I < stripLeft_ - 1 || K - 1 > stripRight_) continue;  // outside the strip being painted
        shown_.push_back({i, K, I});
    }
    // Objects never overlap in a row, so the bodies of all objects go first, then the bands over
    // them, then each object's waveform and name: the picture of drawing each object in turn,
    // with the bodies and bands of one look filled together.
    const float top = float(S + 2), bottom = float(h);
    // The audio band fills the lower half of the body: for a row of 24 and a section size of 8 the
    // body runs from 10 to 24 and the band starts at 33 / 2 + 1 = 17.
    const float audioTop = float((h + S + 1) / 2 + 1), clipTop = float((h + S + 1) * 3 / 4 + 1);
    bodies_.clear();  // brushes are the target's: a new target brings new ones
    audioBands_.clear(), clipBands_.clear();
    for (const Shown& shown : shown_) {
        const Edit::Object& o = *list.objects[shown.index];
        const D2D1_RECT_F body = D2D1::RectF(float(shown.K), top, float(shown.I), bottom);
        const auto [plain, selected] = typeColors(o.getObjectType());
        ID2D1Brush* b = o.selected ? brush(selected) : brushes().brush(plain, 0);
        auto batch = std::find_if(bodies_.begin(), bodies_.end(), [&](const Batch& x) { return x.brush == b; });
        if (batch == bodies_.end()) batch = bodies_.insert(bodies_.end(), {b, uniformBrush(b), {}});
        // A brush whose colour varies has to stretch over the width of its own object, so such a
        // body is filled at once. Its batch stays without rectangles and is passed over below.
        if (batch->uniform) batch->rects.push_back(body);
        else fillGradient(plain, 0, body.left, top, body.right, bottom, false);
        const Effect::EffectBase* input = o.effects.empty() ? nullptr : o.effects.front().get();
        // A selected object gets neither this band nor the clipping band, so its selected colour
        // shows over the whole body.
        if (!o.selected && input && o.getObjectType() == 3 && input->getTrackCount(1) > 0)
            audioBands_.push_back(D2D1::RectF(body.left, audioTop, body.right, bottom));
        if (!o.selected && o.clipping) clipBands_.push_back(D2D1::RectF(body.left, clipTop, body.right, bottom));
    }
    for (const Batch& batch : bodies_) {
        if (batch.rects.empty()) continue;
        // A gradient of one colour looks the same wherever it starts: placed at the first body.
        const D2D1_RECT_F& first = batch.rects.front();
        // The brush may still hold the line of an earlier fill, so it is set before the batch is
        // drawn.
        setGradient(batch.brush, first.left, top, first.right, top);
        fillRects(batch.brush, batch.rects);
    }
    // Top-to-bottom gradients over the same rows of pixels: one brush serves every band.
    if (!audioBands_.empty()) {
        ID2D1Brush* b = brushes().brush("ObjectAudio", 1);
        setGradient(b, audioBands_.front().left, audioTop, audioBands_.front().left, bottom);
        fillRects(b, audioBands_);
    }
    if (!clipBands_.empty()) {
        ID2D1Brush* b = brushes().brush("ClippingObject", 0);
        setGradient(b, clipBands_.front().left, clipTop, clipBands_.front().left, bottom);
        fillRects(b, clipBands_);
    }
    for (const Shown& shown : shown_) {
        const Edit::Object& o = *list.objects[shown.index];
        const int32_t K = shown.K, I = shown.I;
        const auto& effects = o.effects;
        const Effect::EffectBase* input = effects.empty() ? nullptr : effects.front().get();
        bool nameHidden = false;
        // Drawn before the name so that the text lies on top, and its result can suppress the
        // name. Objects of 5 pixels or less get neither.
        if (I - K > 5 && owner_.options.displayWaveform && !hidden && hasWaveform(o))
            nameHidden = drawWaveform(list.objects[shown.index], K, I);
        if (I - K > 5 && !nameHidden) {
            int32_t M = K + 4;
            // With the option on, an object that starts left of the view has its name pinned to
            // the edge. For columns -200 to 300 the text would start at -196; it starts at 1
            // instead and has 299 pixels.
            if (M <= 1 && owner_.options.displayObjectNameFromHead) M = 1;
            if (I - M > 0) {
                bool disabled = hidden || (input && input->disable);
                // Objects of types 7 to 9 are also dimmed when all their effects are disabled. The
                // test for an empty list is needed because all_of is true for one.
                if (!disabled && !effects.empty() && o.getObjectType() >= 7 && o.getObjectType() <= 9)
                    disabled = std::all_of(effects.begin(), effects.end(), [](const auto& f) { return f->disable != 0; });
                owner_.texts.draw(d, Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kLayerObject].get(),
                            objectText(o), brush(disabled ? "TextDisable" : "Text"), float(M), float(textTop_),
                            float(I - M), float(h - textTop_));
            }
        }
        // An object narrower than the section size has no room for a mark.
        if (I - K >= S)
            for (int32_t offset : o.sections) {
                const int64_t p = int64_t(o.start) + offset;
                // The middle of the frame, doubled so that the half stays in whole numbers. At
                // zoom 25000 frame 4 covers 10 to 12.5, and from s = 0 its mark is at 9 * 25000 /
                // 20000 = 11.
                const int32_t x = int32_t(((p - s) * 2 + 1) * owner_.zoom() / 20000);
                addSectionMarker(markers_, std::clamp(x, K, I), K, I);
            }
    }
}

// Draws over the finished objects of one row, in that row's coordinates, so it needs the row's
// clip as paintObjects does.
void EditLayerObjectControl::paintHoverFocus(int32_t n, int32_t s, int32_t e) {
    const int32_t h = rowHeight_, S = sectionSize_;
    Media::RenderTarget& d = drawing();
    const Edit::Object* hovered = hover_.object.get();
    if (hovered && hovered->layer == n && hovered->end >= s && hovered->start <= e) {
        const int32_t K = owner_.frameX(hovered->start), I = owner_.frameX(int64_t(hovered->end) + 1);
        // An object thinner than a pixel was drawn one pixel wide, so its outline is widened to
        // match.
        const int32_t M = I == K ? I + 1 : I;
        // A selected object gets no hover outline. It shows a line at its left or right edge while
        // mode_ is kLeft or kRight, the right one on the last column inside the object.
        if (hovered->selected) {
            if (mode_ == kLeft) drawEdgeMarker(K);
            else if (mode_ == kRight) drawEdgeMarker(std::max(K, I - 1));
        } else {
            d.drawRect(brush("ObjectHover"), float(K), float(S + 2), float(M - K), float(h - S - 2), 2.0f);
        }
        // The number is 1-based and dates from the last hit test, so it is checked against the
        // present list before it is used as an index.
        if (hover_.part == kSection && hover_.section >= 1 && hover_.section <= int32_t(hovered->sections.size())) {
            const int64_t p = int64_t(hovered->start) + hovered->sections[size_t(hover_.section - 1)];
            const int32_t x = int32_t(((p - s) * 2 + 1) * owner_.zoom() / 20000);
            if (M - K >= S) drawSectionMarker(x, K, M, brush("BorderSelect"));
            if (mode_ == kPoint && hovered->selected) drawEdgeMarker(x);
        }
    }
    const Edit::Object* focus = focus_.get();
    // A selected object already stands out by its colour and gets no focus outline.
    if (focus && focus->layer == n && !focus->selected && focus->end >= s && focus->start <= e) {
        const int32_t K = owner_.frameX(focus->start);
        int32_t I = owner_.frameX(int64_t(focus->end) + 1);
        if (I == K) ++I;
        d.drawRect(brush("BorderSelect"), float(K), float(S + 2), float(I - K), float(h - S - 2), 2.0f);
    }
}

void EditLayerObjectControl::drawEdgeMarker(int32_t x) {
    drawing().drawLine(brush("BorderSelect"), float(x), float(sectionSize_ + 2), float(x), float(rowHeight_), 2.0f);
}

void EditLayerObjectControl::drawSectionMarker(int32_t x, int32_t left, int32_t right, ID2D1Brush* b) {
    std::vector<Media::IconShape::Point> corners;
    addSectionMarker(corners, x, left, right);
    drawing().fillTriangle(b, corners[0], corners[1], corners[2]);
}

void EditLayerObjectControl::addSectionMarker(std::vector<Media::IconShape::Point>& corners, int32_t x, int32_t left,
                                              int32_t right) const {
    const float S = float(sectionSize_);
    // A triangle pointing down to where the body begins. For x 100 and a size of 8 the corners are
    // (92, 2), (109, 2) and (100.5, 10), even on both sides of the pixel's middle. The upper
    // corners are held within the object, so a mark near its end is cut there.
    corners.push_back({float(std::max(left, x - sectionSize_)), 2});
    corners.push_back({float(std::min(x + sectionSize_ + 1, right)), 2});
    corners.push_back({float(x) + 0.5f, S + 2});
}

void EditLayerObjectControl::drawLayerRangeBand(int32_t a, int32_t b, bool last, int32_t e) {
    // The end is capped at e, so a range reaching far past the view still gives a coordinate near
    // the right edge.
    const int32_t t = owner_.frameX(a), u = owner_.frameX(std::min<int64_t>(int64_t(b) + 1, e));
    const float h = float(rowHeight_);
    Media::RenderTarget& d = drawing();
    d.fillRect(brush("LayerRange"), float(t), 0, float(u - t), h);
    // The line is 2 pixels wide, so its centre sits one pixel inside the range and it covers the
    // first two columns; the right one is placed likewise.
    d.drawLine(brush("LayerRangeFrame"), float(t + 1), 0, float(t + 1), h, 2.0f);
    d.drawLine(brush("LayerRangeFrame"), float(u - 1), 0, float(u - 1), h, 2.0f);
    if (last) d.drawLine(brush("LayerRangeFrame"), float(t + 2), h - 1, float(u - 2), h - 1, 2.0f);
}

EditLayerObjectControl::TempoGrid EditLayerObjectControl::tempoGrid() const {
    const Edit::Scene& sc = scene();
    TempoGrid grid;
    const double tempo = sc.tempoBpm;
    // A tempo of 0, below 0 or not a number (a file can hold one) has no grid.
    if (!(tempo > 0) || !std::isfinite(tempo) || sc.videoRate <= 0 || sc.videoScale <= 0) return grid;
    const double rate = sc.videoRate, scale = sc.videoScale;
    // Frames per beat: at 30 frames a second and a tempo of 120 this is 15. P below is the offset,
    // given in seconds, turned into frames.
    double D = rate * 60.0 / (scale * tempo);
    const double P = rate * double(sc.tempoOffset) / scale;
    if (!std::isfinite(D) || !std::isfinite(P)) return grid;
    // Whether neighbouring lines would be 5 pixels apart or less. A length that is not above 0, or
    // frame numbers beyond 2e9, count as dense too, so that such values are not passed to frameX.
    auto dense = [&](double length) {
        const double a = std::ceil(length + P), b = std::ceil(P);
        if (!(length > 0)) return true;
        if (std::fabs(a) > 2e9 || std::fabs(b) > 2e9) return true;
        return owner_.frameX(int64_t(a)) - owner_.frameX(int64_t(b)) <= 5;
    };
    int32_t B = sc.tempoBeat;
    // When beats are too close, whole bars are tried. With 15 frames a beat, 4 beats a bar and 0.2
    // pixels a frame, beats lie 3 pixels apart but bars 12. The beat then becomes the bar, and a
    // count of 1 makes the drawn lines bar lines.
    if (dense(D)) {
        if (B < 2) return grid;
        D *= B;
        if (dense(D)) return grid;
        B = 1;
    }
    grid.beat = D, grid.offset = P, grid.beatsPerBar = B;
    return grid;
}

void EditLayerObjectControl::drawTempoGrid(const TempoGrid& grid, int32_t s, int32_t e) {
    if (!(grid.beat > 0)) return;
    const double D = grid.beat, P = grid.offset;
    const int64_t from = int64_t((s - P) / D), to = int64_t((e - P) / D);
    for (int64_t i = from; i <= to; ++i) {
        const int64_t frame = int64_t(std::ceil(double(i) * D + P));
        const float x = float(owner_.frameX(frame)) + 0.5f;
        if (x < float(stripLeft_ - 1) || x - 1 > float(stripRight_)) continue;
        const bool bar = grid.beatsPerBar > 0 && i % grid.beatsPerBar == 0;
        drawing().drawLine(brush(bar ? "Border" : "GuideLine"), x, 1, x, float(rowHeight_));
    }
}

std::wstring EditLayerObjectControl::objectText(const Edit::Object& o) const {
    // The object's own name comes first. Without one, the first effect names it, or the second
    // when the first is the header; a header standing alone is shown by its own name.
    if (!o.name.empty()) return o.name;
    if (o.effects.empty()) return {};
    const Effect::EffectBase* first = o.effects.front().get();
    // The header is known by its effect, not by its shown (possibly translated) name.
    if (o.effects.size() >= 2 && std::wcscmp(first->name, Edit::kFilterObjectName) == 0)
        return o.effects[1]->getDisplayName();
    return first->getDisplayName();
}

// ---- Hit testing and hover

std::shared_ptr<Edit::Object> EditLayerObjectControl::hitTestObject(int32_t x, int32_t y) const {
    // Division cuts towards zero, so a small negative y would otherwise land on the first visible
    // layer.
    if (y < 0) return {};
    const int32_t layer = y / rowHeight_ + owner_.firstLayer();
    const Edit::Scene& sc = scene();
    if (layer >= sc.layerCount()) return {};
    const int64_t z = owner_.zoom(), s = owner_.firstFrame();
    // Searches 8 pixels to either side, so that an edge can be caught from just outside the object
    // and thin objects are easier to hit. At zoom 25000 with s = 0, x = 100 searches frames 36 to
    // 43.
    return sc.getLayerObjectList(layer).findNearestObject(int32_t((x - 8) * 10000 / z + s),
                                                          int32_t((x + 8) * 10000 / z + s));
}

// Returns the 1-based number of the nearest section point within 8 pixels, or -1. The points must
// be in ascending order for the search.
int32_t EditLayerObjectControl::hitTestSection(const Edit::Object& o, int32_t x) const {
    if (o.sections.empty()) return -1;
    const int32_t f = owner_.frameAtX(x);
    // The point at or before the frame and the next one; the earlier wins a tie.
    const auto next = std::upper_bound(o.sections.begin(), o.sections.end(), f - o.start);
    int32_t index = -1;
    if (next == o.sections.begin()) index = 0;
    else if (next == o.sections.end()) index = int32_t(o.sections.size()) - 1;
    else {
        const int32_t before = o.start + *(next - 1), after = o.start + *next;
        // For an object starting at 100 with points 10 and 30, frame 120 is 10 away from both, so
        // the index is 1 - 1 = 0 and the result is 1.
        index = int32_t(next - o.sections.begin()) - ((f - before) <= (after - f) ? 1 : 0);
    }
    const int32_t frame = o.start + o.sections[size_t(index)];
    if (frame < owner_.frameAtX(x - 8) || frame > owner_.frameAtX(x + 8)) return -1;
    return index + 1;
}

EditLayerObjectControl::Hit EditLayerObjectControl::hitTestPart(const std::shared_ptr<Edit::Object>& object,
                                                                  int32_t x) const {
    // The object must not be null. The body is the answer unless something nearer is found.
    Hit hit{object, kBody, -1};
    const Edit::Object& o = *object;
    // On a locked layer the edges and points are not offered.
    if (scene().getLayerObjectList(o.layer).layer->lock) return hit;
    // Distances inwards from the left and right edges; they are negative when the mouse is just
    // outside the object.
    const int32_t g = x - owner_.frameX(o.start), r = owner_.frameX(int64_t(o.end) + 1) - x;
    const int32_t j = hitTestSection(o, x);
    if (g < 9 || r < 9) {
        if (j < 0) {
            hit.part = g < r ? kLeftEdge : kRightEdge;
        } else {
            // Near an edge, the edge must be strictly closer than the point to win. For an object
            // at columns 100 to 200 and x = 104, a point at 107 is 3 away against 4 for the edge
            // and is chosen; a point at 110 is 6 away and loses to the left edge.
            const int32_t d = std::abs(owner_.frameX(o.start + o.sections[size_t(j - 1)]) - x);
            if (g < r && g < d) hit.part = kLeftEdge;
            else if (g >= r && r < d) hit.part = kRightEdge;
            else hit.part = kSection, hit.section = j;
        }
    } else if (j >= 0) {
        hit.part = kSection, hit.section = j;
    }
    return hit;
}

void EditLayerObjectControl::setHover(const Hit& hit) {
    if (hit.object == hover_.object && hit.part == hover_.part && hit.section == hover_.section) return;
    std::shared_ptr<Edit::Object> old = hover_.object;
    // Set before painting, as the rows are drawn from hover_.
    hover_ = hit;
    // When both objects share a row, the single repaint below removes the old outline and draws
    // the new one.
    if (old && (!hit.object || old->layer != hit.object->layer)) repaintObjectRow(old);
    repaintObjectRow(hover_.object);
}

void EditLayerObjectControl::procMouseMove(int32_t x, int32_t y) {
    owner_.noteMouse(*this, x, y);
    std::shared_ptr<Edit::Object> object = hitTestObject(x, y);
    if (!object) {
        setHover({});
        return;
    }
    const Hit hit = hitTestPart(object, x);
    // Moves within the same part change nothing, so they neither repaint nor ask for tracking
    // again.
    if (hit.object != hover_.object || hit.part != hover_.part || hit.section != hover_.section) {
        setHover(hit);
        trackMouseEvent();
    }
    // Edges and points can be dragged sideways, which the cursor shows unless Ctrl is held.
    if (hit.part != kBody && !(GetKeyState(VK_CONTROL) & 0x8000))
        System::Singleton<Window::WindowMouseService>::instance()->setCursor(Window::WindowMouseService::Cursor::SizeWE);
}

void EditLayerObjectControl::procMouseLeave() { setHover({}); }

void EditLayerObjectControl::procMouseHover() {
    const Edit::Object* o = hover_.object.get();
    if (!o || o->layer < 0 || o->effects.empty()) return;
    const Edit::Scene& sc = scene();
    // Seconds per frame; the rate is held at 1 or more so that a rate of 0 can't divide by zero.
    const double perFrame = double(sc.videoScale) / std::max(1, sc.videoRate);
    const std::wstring a = o->effects.front()->getDisplayName(), n = objectText(*o);
    // The end frame belongs to the object, hence the 1 added: frames 30 to 59 at 30 a second last
    // one second, not 29 frames. An object without a name of its own would show the effect's name
    // twice, so equal texts are shown once.
    const std::wstring times = timeText(o->start * perFrame) + L" ( " + lengthText((o->end - o->start + 1) * perFrame) + L" )";
    const std::wstring text = n == a ? a + L"\n" + times : a + L" : " + n + L"\n" + times;
    Window::ToolTips::showAtCursor(text, -1);
}

void EditLayerObjectControl::showMoveTimeTip() {
    const Edit::Object* o = hover_.object.get();
    if (!owner_.options.showMoveObjectTime || !o || hover_.part == kBody) return;
    // The frame of the boundary under the mouse: the start, the frame after the end, or the
    // section point.
    int64_t b = o->start;
    if (hover_.part == kRightEdge) b = int64_t(o->end) + 1;
    else if (hover_.part == kSection && hover_.section >= 1 && hover_.section <= int32_t(o->sections.size()))
        b = o->start + o->sections[size_t(hover_.section - 1)];
    const Edit::Scene& sc = scene();
    const double perFrame = double(sc.videoScale) / std::max(1, sc.videoRate);
    // Just below the object's row, first in the window's client coordinates and then on the
    // screen.
    POINT p{owner_.frameX(b) + fullRect().x, fullRect().y + (o->layer - owner_.firstLayer() + 1) * rowHeight_ + 3};
    ClientToScreen(window(), &p);
    // The bracketed length is measured from the object's start, so it is zero for the left edge
    // and the full length for the right.
    Window::ToolTips::show(p, timeText(double(b) * perFrame) + L" ( " + lengthText(double(b - o->start) * perFrame) + L" )", -1);
}

// ---- Overlays

void EditLayerObjectControl::restoreOverlay() {
    if (!overlayShown_) return;
    // Cleared first, so a second call finds nothing to take back.
    overlayShown_ = false;
    DrawScope scope(*this);
    if (!scope) return;
    // With saved pixels the picture returns without drawing a single object.
    if (overlayImage_.holds()) {
        overlayImage_.popImage();
        return;
    }
    // Without saved pixels the rows are painted again in the overlay's columns only.
    stripLeft_ = overlayLeft_, stripRight_ = overlayRight_;
    paintRows(owner_.firstLayer(), owner_.firstLayer() + owner_.visibleLayers());
    stripLeft_ = 0, stripRight_ = INT32_MAX;
}

void EditLayerObjectControl::drawPlaybackCursor() {
    const Edit::Scene& sc = scene();
    const int32_t p = sc.playFrame, s = owner_.firstFrame();
    // Unlike drawDropMarker, this leaves an earlier overlay in place. restoreOverlay must be
    // called first, or the old line stays while its saved pixels are replaced.
    if (p < s || p > s + int32_t(int64_t(fullRect().w) * 10000 / owner_.zoom()) + 1) return;
    DrawScope scope(*this);
    if (!scope) return;
    const int32_t a = owner_.frameX(p), b = owner_.frameX(int64_t(p) + 1);
    const float h = float(areaHeight());
    // Saved before the line is drawn, or the line would be part of what is put back. A frame
    // thinner than a pixel still takes one column.
    overlayImage_.pushImage(drawing(), a, std::max(b - a, 1), areaHeight());
    // Kept for restoreOverlay, which paints just these columns again when no pixels could be
    // saved.
    overlayLeft_ = a, overlayRight_ = std::max(b, a + 1);
    if (b - a > 1 && owner_.options.displayFrameCursorWide) drawing().fillRect(brush("PlayerCursor"), float(a), 1, float(b - a), h - 1);
    else drawing().drawLine(brush("PlayerCursor"), float(a) + 0.5f, 1, float(a) + 0.5f, h);
    overlayShown_ = true;
}

void EditLayerObjectControl::drawDropMarker(int32_t f) {
    // Taken back even when the new frame is out of view, so the marker disappears as it leaves the
    // visible range.
    restoreOverlay();
    const int32_t s = owner_.firstFrame();
    if (f < s || f > s + int32_t(int64_t(fullRect().w) * 10000 / owner_.zoom()) + 1) return;
    DrawScope scope(*this);
    if (!scope) return;
    const int32_t a = owner_.frameX(f), b = owner_.frameX(int64_t(f) + 1);
    // The middle of the frame: for columns 10 to 12 the line stands at 11. The half pixel added
    // when drawing centres it on that column, so it fills exactly the one that was saved.
    const int32_t x = a + (b - a) / 2;
    overlayImage_.pushImage(drawing(), x, 1, areaHeight());
    overlayLeft_ = x, overlayRight_ = x + 1;
    drawing().drawLine(brush("GuideLine"), float(x) + 0.5f, 1, float(x) + 0.5f, float(areaHeight()));
    overlayShown_ = true;
}

}  // namespace Component
