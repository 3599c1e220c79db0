// Keys the image by its key map; with ERODE the key factor is eroded, with colour correction the
// key colour's spill is pushed out of partly keyed pixels.
#include "ColorSpace.hlsli"
#include "ChromaKeyConstants.hlsli"
#include "Erosion.hlsli"

Texture2D<float4> texture0 : register(t0);
Texture2D<float4> diffmap : register(t1);

float4 main(float4 position : SV_Position) : SV_Target {
    int2 q = int2(position.xy);
    float4 m = diffmap.Load(int3(q, 0));
    if (m.w < 0.001)
        return 0;
    float4 p = texture0.Load(int3(q, 0));
#if ERODE
    float w = erode(diffmap, q, range, m.w, divie);
#else
    float w = m.w;
#endif
    w *= min(max(m.x, transparent), 1);
    float e = m.x * correct;
    if (e < 0.001 || e >= 1)
        return p * w;
    float y = dot(p.rgb / p.a, kLuma);
    float u = clamp(keyU + (m.y - keyU) / e, -0.5, 0.5);
    float v = clamp(keyV + (m.z - keyV) / e, -0.5, 0.5);
    return float4(toRgb(float3(y, u, v)) * p.a, p.a) * w;
}
