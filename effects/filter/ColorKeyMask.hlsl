// The colour key's mask: 0 where luminance and both colour differences lie within range of the key.
#include "ColorSpace.hlsli"
#include "ColorKeyConstants.hlsli"

Texture2D<float4> texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
    float4 p = texture0.Load(int3(position.xy, 0));
    if (p.a < 0.001)
        return 0;
    float3 outside = step(len, abs(toYuv(p.rgb / p.a) - key));
    return float4(0, 0, 0, min(outside.x + outside.y + outside.z, 1));
}
