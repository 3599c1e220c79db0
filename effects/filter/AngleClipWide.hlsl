// The mask of "扇クリッピング" for sectors of 180 degrees or more: opaque only outside both edges,
// softened along the edges and near the apex.
#include "AngleClip.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    float2 p = position.xy + offset;
    float edges = smoothstep(0, 1, (min(dot(p, directionS), dot(p, directionE)) + range) / (2 * range));
    float apex = smoothstep(0, 1, (dot(p, directionL) + limit) / limit);
    return float4(0, 0, 0, edges * apex);
}
