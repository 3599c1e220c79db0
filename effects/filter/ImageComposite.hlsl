// The picture placed on the object: the pixel's position in the picture, supersampled when the
// picture is shrunk; the alpha modes take its luminance.
#include "../../media/shader/Supersample.hlsli"

Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float2 scale;
    float2 offset;
    int type;
};

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    float4 c = supersample(texture0, sampler0, (position.xy * scale + offset) / float2(width, height), scale);
    if (type < 3)
        return c;
    return dot(c.rgb, float3(0.299, 0.587, 0.114));
}
