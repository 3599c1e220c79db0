// Gives the pixels in the key map's colour range the after colour's chroma and a luminance scaled
// from the before colour's; the key factor (eroded with ERODE) blends back to the pixel's own.
#include "ColorSpace.hlsli"
#include "Erosion.hlsli"

Texture2D<float4> texture0 : register(t0);
Texture2D<float4> diffmap : register(t1);
cbuffer constant0 : register(b0) {
    float afterY;
    float afterU;
    float afterV;
    float beforeY;
    float beforeU;
    float beforeV;
    int range;
    float divie;
    float correct;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int2 q = int2(position.xy);
    float4 p = texture0.Load(int3(q, 0));
    if (p.a < 0.001)
        return 0;
    float y = dot(p.rgb / p.a, kLuma);
    float4 m = diffmap.Load(int3(q, 0));
#if ERODE
    float k = erode(diffmap, q, range, m.w, divie);
#else
    float k = m.w;
#endif
    float e = m.x * correct;
    float u = m.y;
    float v = m.z;
    if (e > 0 && e < 1) {
        u = clamp(beforeU + (m.y - beforeU) / e, -0.5, 0.5);
        v = clamp(beforeV + (m.z - beforeV) / e, -0.5, 0.5);
    }
    float yt = y * afterY / max(y, beforeY);
    float3 yuv = float3(yt + k * (y - yt), afterU + k * (u - afterU), afterV + k * (v - afterV));
    return float4(toRgb(yuv) * p.a, p.a);
}
