// A lit coloured object under a camera, its side buffers rasterizer-ordered: overlapping fragments of one draw
// read and write them in draw order.
#define ORDERED_SIDE_BUFFERS
#include "ObjectColorNormal.hlsl"
