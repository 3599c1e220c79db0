// Drawing under a camera: the frame's depth and transparency side buffers, read and written
// beside the render target. A depth is the fragment's z (51.2 / distance from the eye), so a larger
// depth is nearer and 0 means nothing was drawn. Draws are ordered against each other; the
// "Ordered" variants of the shaders declare the buffers rasterizer-ordered, so that overlapping
// fragments of one draw are ordered too (used where the device has such views).
#ifdef ORDERED_SIDE_BUFFERS
#define SIDE_BUFFER RasterizerOrderedTexture2D
#else
#define SIDE_BUFFER RWTexture2D
#endif
SIDE_BUFFER<float> depthBuffer : register(u1);
SIDE_BUFFER<float4> transparentBuffer : register(u2);
SIDE_BUFFER<float> transparentDepthBuffer : register(u3);
Texture2D<float4> frameBuffer : register(t1);

// How much of a fragment shows against the surface already stored at its pixel: 1 or more in
// front, below 1 within half a unit of it (the soft seam where surfaces meet), 0 or less behind.
float depthWeight(int2 p, float z) {
    float d = depthBuffer[p];
    if (d <= 0)
        return 1;
    return 51.2 * (1 / d - 1 / z) + 0.5;
}

// What a blended fragment reads below itself: the frame, with the transparency merged in where
// it lies under the stored surface.
float4 blendDestination(int2 p, float4 frame) {
    if (transparentDepthBuffer[p] < depthBuffer[p])
        return transparentBuffer[p] * (1 - frame.a) + frame;
    return frame;
}

// Translucent fragments accumulate in the transparency buffer in front of or behind what it
// holds; `front` tells which. Nothing goes to the target.
bool accumulateTransparent(int2 p, float z, float4 c, out bool dominates) {
    float4 t = transparentBuffer[p];
    float tz = transparentDepthBuffer[p];
    bool front = z >= tz;
    if (front) {
        transparentDepthBuffer[p] = z;
        dominates = c.a >= (1 - c.a) * t.a;
        t = t * (1 - c.a) + c;
    } else {
        dominates = t.a < (1 - t.a) * c.a;
        t = c * (1 - t.a) + t;
    }
    transparentBuffer[p] = t;
    return front;
}

// An opaque fragment nearer than the transparency clears it; its depth is stored. True when the
// transparency was cleared.
bool storeOpaque(int2 p, float z) {
    bool cleared = false;
    if (transparentDepthBuffer[p] < z) {
        transparentDepthBuffer[p] = z;
        transparentBuffer[p] = 0;
        cleared = true;
    }
    depthBuffer[p] = z;
    return cleared;
}

// The fragment's colour by blend mode, the destination read below the transparency in front.
float4 blendedColor(int2 p, float4 s, float k) {
    if (blend == 0)
        return s * k;
    if (s.a < 0.001)
        discard;
    return blendMode(blend, s, blendDestination(p, frameBuffer.Load(int3(p, 0))), k);
}

// Where the fragment goes: a seam weight below 1 draws it weakened, translucent colour goes to the
// transparency buffer, opaque colour to the target with its depth.
float4 storeDepth(int2 p, float z, float weight, float4 c) {
    if (weight < 1)
        return c * weight;
    if (c.a < 0.99) {
        if (c.a < 0.001)
            discard;
        bool dominates;
        accumulateTransparent(p, z, c, dominates);
        return 0;
    }
    storeOpaque(p, z);
    return c;
}
