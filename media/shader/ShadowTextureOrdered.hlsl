// A textured object into a light's shadow map, the map rasterizer-ordered.
#define ORDERED_SIDE_BUFFERS
#include "ShadowTexture.hlsl"
