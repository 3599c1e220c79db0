// Linear resize along both axes by the sampler's bilinear filter (linear, clamped): it reads the
// source at x * ratio - 0.5 as the formula does, for every pixel at or after the first source
// centre; the pixels before it are redrawn by the formula's own pass.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float2 ratio;
    int2 limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    return texture0.SampleLevel(sampler0, position.xy * ratio / float2(limit + 1), 0);
}
