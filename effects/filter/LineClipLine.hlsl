// The line mask of "斜めクリッピング": opaque on the side the direction points to, a smooth step
// `length` pixels wide across the line. Drawn with the blend that multiplies the buffer by alpha.
#include "LineClip.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    float2 p = position.xy + offset;
    return float4(0, 0, 0, smoothstep(0, 1, (dot(p, direction) + length * 0.5) / length));
}
