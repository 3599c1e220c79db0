// Edges by an unweighted 3 x 3 gradient over the clamped neighbourhood: WHAT 0 sums the gradients
// of Y, U and V, 1 takes Y, 2 the alpha (all of the premultiplied colour).
#include "ColorSpace.hlsli"

Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float4 color;
    float limit;
    float ratio;
};

float3 quantity(float4 t) {
#if WHAT == 0
    return toYuv(t.rgb);
#elif WHAT == 1
    return float3(dot(t.rgb, kLuma), 0, 0);
#else
    return float3(t.a, 0, 0);
#endif
}

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 q = int2(position.xy);
    int2 last = int2(width, height) - 1;
    float3 gx = 0;
    float3 gy = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            float3 v = quantity(texture0.Load(int3(clamp(q + int2(i, j), 0, last), 0)));
            gx += i * v;
            gy += j * v;
        }
    float3 g3 = sqrt(gx * gx + gy * gy);
    float g = g3.x + g3.y + g3.z;
    float e = saturate((g - limit) * ratio) * texture0.Load(int3(q, 0)).a;
    return color * e;
}
