// The band mask of "斜めクリッピング": keeps a band of width 2 x range around the line (range > 0)
// or removes one of width 2 x -range, softened over `length` pixels inside the band.
#include "LineClip.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    float2 p = position.xy + offset;
    float sgn = range > 0 ? 1.0 : -1.0;
    return float4(0, 0, 0, smoothstep(0, 1, (range - sgn * abs(dot(p, direction))) / length));
}
