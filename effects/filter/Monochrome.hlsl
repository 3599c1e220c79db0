// Moves each pixel's Y, U, V towards one colour (premultiplied by the pixel's alpha).
#include "ColorSpace.hlsli"

Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float4 level;
    float3 yuv;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float4 p = texture0.Load(int3(position.xy, 0));
    float3 q = toYuv(p.rgb);
    q += (yuv * p.a - q) * level.xyz;
    return float4(toRgb(q), p.a);
}
