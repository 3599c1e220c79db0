#pragma once
// Finding one of the program's PNG icons in a window's style bitmap list by its resource number.
#include "window/StyleBitmapList.h"

namespace Window {

// The bitmap of a PNG resource number, or none when the list or the program lacks it (a helper
// program without the icons).
ID2D1Bitmap* findStyleBitmap(StyleBitmapList& list, int resource);

}  // namespace Window
