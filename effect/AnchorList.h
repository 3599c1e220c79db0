#pragma once
// The anchors that effects publish while the edit preview collects them for one frame: points,
// polygons, handles and display-only marks in clip space, each with what a later drag needs
// (the unprojection matrix and the start and current positions), and the snap points of the
// frame. Also the drag event the preview builds and the unprojection of a drag offset.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effect/OutputView.h"

struct ID2D1Bitmap;

namespace Effect {
class EffectBase;
}
namespace Edit {
class Object;
}

namespace Anchor {

using Effect::Matrix;
using Effect::Vector4;
using ObjectRef = std::shared_ptr<Edit::Object>;
using EffectRef = std::shared_ptr<Effect::EffectBase>;

// Item types as the preview draws them.
enum AnchorType : int32_t {
    kImage = 1, kCross = 2, kColorCross = 3, kHandle = 4, kCorner = 5, kPoint = 6, kSmallPoint = 7, kLargePoint = 8, kPolygon = 9,
    kColorPolyline = 10, kPolyline = 11, kDots = 12, kGridLine = 13, kWholeView = 14,
};

// Flags of items (the builders add kTip, kSizeHandle and the corner bits themselves).
enum AnchorFlag : uint32_t {
    kAxisX = 0x4, kAxisY = 0x8, kAxisZ = 0x10, kScreenFixed = 0x20000, kClickOnly = 0x40000,
    kHidden = 0x8000000, kNoHit = 0x10000000, kRawOffset = 0x40000000,
    kTip = 0x8000, kObjectAnchor = 0x10000, kSectionPoint = 0x80000, kAxisHandle = 0x100000, kSizeHandle = 0x200000,
    kInputSize = 0x400000, kSnap = 0x2000000, kSnapGuide = 0x4000000, kHoverOnly = 0x20000000,
};

inline constexpr int32_t kCurrentValueId = 100000000;
inline constexpr int32_t kClippingIconId = 200000000;
inline constexpr int32_t kCameraIconId = 200000001;

// Who published an item, compared only: items with an effect hold that effect; crosses, dots
// and paths hold the pointer their builder was given, so they stay apart from the handles that
// are hit and dragged while still grouping with their publisher's handles.
using OwnerKey = const void*;
using KeyRef = std::shared_ptr<const void>;

struct AnchorItem {
    AnchorItem() = default;
    // The owner key is the effect.
    AnchorItem(int32_t type, uint32_t flags, ObjectRef object, EffectRef effect, int32_t id);

    int32_t type = 0;
    uint32_t flags = 0;
    int32_t id = 0;
    ObjectRef object;
    EffectRef effect;  // only items with an effect are hit and dragged
    OwnerKey ownerKey = nullptr;
    std::vector<Vector4> points;  // clip space; handles keep normalised (x, y) with w = 1
    float hitRadius = 0;          // pixels
    uint32_t color = 0;
    bool hasColor = false;
    int32_t imageKind = 0;
    Matrix matrix = Effect::identityMatrix();  // unprojection
    Vector4 start{0, 0, 0, 1}, current{0, 0, 0, 1};
    Vector4 fixedCorner{0, 0, 0, 1}, offset{0, 0, 0, 0}, base{0, 0, 0, 1};
    float factor = 0;
    std::vector<std::array<float, 2>> snapPoints;  // normalised device coordinates
    std::string source;      // script points: the variable the point came from, or "track"
    int32_t valueCount = 0;  // script points: the values of the whole list (points x dimensions)

    // Where the preview shows the item, in control pixels, set by its layout.
    std::vector<std::array<float, 2>> screen;
    std::array<float, 2> screenCenter{0, 0};
    float screenRadius = 0;  // areas only: the farthest vertex from the centre
    float handleLength = 0;  // axis handles: their length in pixels, read while dragging

    // Maps the view points (x/w, y/w) to centre + scale * view, then the per-kind fix-ups.
    void updateScreenPoints(float centerX, float centerY, float scaleX, float scaleY);
    // Replaces a too small or too thin area outline by a rectangle of at least 16 pixels along
    // its longest edge (or a 16-pixel square around its centre).
    void inflatePolygon();
    bool hitTest(int32_t x, int32_t y) const;
    // The picture a picture button shows (the camera's three view modes, the clipping view on
    // and off), looked up by its PNG resource number in the caller's bitmaps (the window's style
    // list); any other image kind throws "invalid anchor image".
    ID2D1Bitmap* getImageBitmap(const std::function<ID2D1Bitmap*(int32_t resource)>& bitmapOf) const;
};

// A point other anchors snap to, in normalised device coordinates, with the object it belongs
// to (none for the frame's edges and grid lines).
struct SnapGuide {
    Edit::Object* object;
    float x, y;
};

// What the preview hands an effect when an anchor is dragged, clicked or a key arrives.
struct AnchorEvent {
    enum Kind : int32_t { kDrag = 1, kClick = 2, kDoubleClick = 3, kRightDrag = 4, kKey = 5 };
    ObjectRef object;
    EffectRef effect;
    int32_t id = 0;
    uint32_t flags = 0;
    int32_t kind = 0;
    Matrix matrix = Effect::identityMatrix();
    Vector4 start{0, 0, 0, 1}, current{0, 0, 0, 1};
    Vector4 fixedCorner{0, 0, 0, 1}, offset{0, 0, 0, 0}, base{0, 0, 0, 1};
    float factor = 0;
    int32_t dragX = 0, dragY = 0;  // total offset in preview pixels from the mouse-down point
    int32_t stepX = 0, stepY = 0;
    int32_t key = 0;
    int32_t previewWidth = 1, previewHeight = 1;
    // The anchors of the frame the preview shows and its snap list, for snapping drags.
    const std::vector<AnchorItem>* frameAnchors = nullptr;
    const std::vector<SnapGuide>* snapGuides = nullptr;
    std::string source;
    int32_t valueCount = 0;
    int32_t imageKind = 0;  // image anchors: the picture shown when the frame was drawn

    static AnchorEvent fromItem(const AnchorItem& item, int32_t kind);
};

class AnchorList {
public:
    void clear() { items.clear(); }
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }

    // Builders; the position or corners are in the matrix's input space.
    AnchorItem* addPolygon(const ObjectRef& object, const EffectRef& effect, int32_t id,
                           const std::array<Vector4, 4>& corners, const Matrix& matrix, uint32_t flags);
    // A point behind the eye gives a scratch item that is not in the list.
    AnchorItem* addLargePoint(const ObjectRef& object, const EffectRef& effect, int32_t id, const Vector4& position,
                              const Matrix& matrix, uint32_t flags);
    AnchorItem* addPoint(const ObjectRef& object, const EffectRef& effect, int32_t id, const Vector4& position,
                         const Matrix& matrix, uint32_t flags);
    // As addPoint with a 10-pixel hit radius (the clipping edges, which lie close together).
    AnchorItem* addSmallPoint(const ObjectRef& object, const EffectRef& effect, int32_t id, const Vector4& position,
                              const Matrix& matrix, uint32_t flags);
    // Start and end in clip space; nothing when either is behind the eye or both coincide on screen.
    AnchorItem* addHandle(const Vector4& startClip, const Vector4& endClip, const ObjectRef& object,
                          const EffectRef& effect, int32_t id, const Vector4& startPosition, const Matrix& matrix,
                          uint32_t flags);
    // Four size handles at the corners of a width x height rectangle of the image plane: drawn
    // through `view`, their positions (and the opposite fixed corners) through `local`, dragged
    // through `unproject`; each carries the offset vector and the base position.
    void addCornerHandles(const ObjectRef& object, const EffectRef& effect, int32_t id, float width, float height,
                          const Vector4& offset, const Matrix& local, const Matrix& view, const Matrix& unproject,
                          const Vector4& base, uint32_t flags);
    // Display-only marks: no object, no effect; the key becomes their owner key.
    void addPolyline(const KeyRef& key, const std::vector<Vector4>& points, const uint32_t* color);
    void addProjectedCross(const ObjectRef& object, const EffectRef& effect, const Vector4& position,
                           const Matrix& matrix, uint32_t flags);
    void addCross(const KeyRef& key, const Vector4& clip, const uint32_t* color);
    void addDots(const KeyRef& key, const Vector4& clip);
    // A screen-fixed picture button; its points (0, 0) and (32, 32) give the picture's size.
    AnchorItem* addImage(const ObjectRef& object, const EffectRef& effect, int32_t id, int32_t kind);

    // The start position moved on screen by the total drag offset and taken back through the
    // matrix, at its own depth. A matrix without an inverse, or any result that is not finite,
    // gives the start position unchanged.
    static Vector4 unprojectDelta(const AnchorEvent& event, const Vector4& start, const Matrix& matrix,
                                  int32_t offsetX, int32_t offsetY);

    std::vector<AnchorItem> items;

private:
    AnchorItem* addPointItem(int32_t type, float radius, const ObjectRef& object, const EffectRef& effect, int32_t id,
                             const Vector4& position, const Matrix& matrix, uint32_t flags);

    AnchorItem scratch_;
};

}  // namespace Anchor
