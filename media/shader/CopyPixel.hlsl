// Copies one pixel of the texture onto another of the same texture with a blend.
#include "PixelBlend.hlsli"

RWTexture2D<float4> dst : register(u0);
cbuffer constant0 : register(b0) {
    int2 dstPos;
    int2 srcPos;
    int blend;
};

[numthreads(1, 1, 1)]
void main() {
    dst[dstPos] = pixelBlend(blend, dst[srcPos], dst[dstPos]);
}
