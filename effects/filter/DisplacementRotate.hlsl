// "回転変形" of "ディスプレイスメントマップ": each corner of the pixel turned about the map centre by
// the map's red distance times `len`.x; the input is read over the turned corners' box.
#include "DisplacementMap.hlsli"

// The corner p + corner turned by the map's angle at m, relative to p.
float2 turned(float2 p, float2 corner, float2 m) {
    float phi = mapAt(m).x * len.x, s = sin(phi), c = cos(phi);
    float2 q = p + corner;
    return float2(q.x * c - q.y * s, q.x * s + q.y * c) - p;
}

float4 main(float4 position : SV_Position) : SV_Target {
    float2 v = position.xy, p = v + offset, m = mapCoordinate(p);
    float2 a = turned(p, float2(0, 0), m), b = turned(p, float2(1, 0), m + float2(inverseMaskSize.x, 0));
    float2 c = turned(p, float2(0, 1), m + float2(0, inverseMaskSize.y)), d = turned(p, float2(1, 1), m + inverseMaskSize);
    float2 lo = min(min(a, b), min(c, d)), hi = max(max(a, b), max(c, d));
    return gather(v, lo - 0.5, hi - 0.5);
}
