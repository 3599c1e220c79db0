/*
 * Paints the background first and the owner's function over it; either may be unset.
 */
#include "window/RectControl.h"

namespace Control {

void RectControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    if (background) drawing().fillRect(background, 0, 0, float(fullRect().w), float(fullRect().h));
    if (paintFunction) paintFunction(*this);
}

}  // namespace Control
