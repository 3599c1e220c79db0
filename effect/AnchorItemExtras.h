#pragma once
// The anchor builders and look-ups that sit beside the anchor list: the small point (hit radius
// 10) that the clipping edges use, and the picture a picture button shows.
#include <cstdint>

#include "effect/AnchorList.h"

namespace Anchor {

inline constexpr int32_t kSmallPoint = 7;

// A point with a 10-pixel hit radius; like AnchorList::addPoint otherwise.
AnchorItem* addSmallPoint(AnchorList& list, const ObjectRef& object, const EffectRef& effect, int32_t id,
                          const Vector4& position, const Matrix& matrix, uint32_t flags);
// The PNG resource a picture button shows for its image kind (the camera's three view modes,
// the clipping view on and off); any other kind throws "invalid anchor image".
int32_t getImageResource(const AnchorItem& item);

}  // namespace Anchor
