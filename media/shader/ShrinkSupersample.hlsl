// Shrinking by supersampling: a grid of up to 16 x 16 gradient samples over the output pixel's footprint.
#include "Supersample.hlsli"

Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float2 inverseRatio;
};

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    return supersample(texture0, sampler0, position.xy * inverseRatio / float2(width, height), inverseRatio);
}
