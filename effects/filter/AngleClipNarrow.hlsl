// The mask of "扇クリッピング" for sectors under 180 degrees: transparent inside the sector between
// the start and end edges, softened along both edges and near the apex.
#include "AngleClip.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    float2 p = position.xy + offset;
    float edges = smoothstep(0, 1, (range - max(dot(p, directionS), dot(p, directionE))) / (2 * range));
    float apex = smoothstep(0, 1, (limit - dot(p, directionL)) / limit);
    return float4(0, 0, 0, 1 - edges * apex);
}
