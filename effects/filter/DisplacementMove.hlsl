// "移動変形" and "拡大変形" of "ディスプレイスメントマップ": the pixel is read where the map moves it,
// by the map's distances times `len`, times the distance from the map centre when scaling.
#include "DisplacementMap.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    float2 v = position.xy, p = v + offset, m = mapCoordinate(p);
    float2 a = mapAt(m) * len, b = mapAt(m + float2(inverseMaskSize.x, 0)) * len;
    float2 c = mapAt(m + float2(0, inverseMaskSize.y)) * len, d = mapAt(m + inverseMaskSize) * len;
    float2 lo = min(min(a, b), min(c, d)), hi = max(max(a, b), max(c, d));
    if (type == 1) {
        lo *= p;
        hi *= p;
    }
    return gather(v, lo, hi);
}
