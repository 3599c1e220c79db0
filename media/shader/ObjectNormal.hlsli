// Lit drawing under a camera: beside depth and transparency, the surface normal and shine of the
// surface that dominates each pixel, for the lighting pass.
#include "ObjectDepth.hlsli"

SIDE_BUFFER<float4> normalBuffer : register(u4);
SIDE_BUFFER<float4> normalTransparentBuffer : register(u5);

// The normal turned towards the viewer on back faces, shine kept.
float4 facing(float4 normal, bool front) {
    return float4(front ? normal.xyz : -normal.xyz, normal.w);
}

// The depth rules of ObjectDepth with the normal (xyz, shine in w) stored with the surface.
float4 storeLit(int2 p, float z, float weight, float4 c, float4 normal) {
    if (weight < 1)
        return c * weight;
    if (c.a < 0.99) {
        if (c.a < 0.001)
            discard;
        bool dominates;
        accumulateTransparent(p, z, c, dominates);
        if (dominates)
            normalTransparentBuffer[p] = normal;
        return 0;
    }
    if (storeOpaque(p, z))
        normalTransparentBuffer[p] = float4(0, 0, 0, -1);
    normalBuffer[p] = normal;
    return c;
}
