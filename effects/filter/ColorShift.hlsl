// Shifts the colour channels apart: each with its own alpha sampled at its own offset.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float2 inverseSize;
    float2 offset;
    float2 offsetR;
    float2 offsetG;
    float2 offsetB;
    float alpha;
    int mode;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float2 q = position.xy + offset;
    float2 t = q * inverseSize;
    float2 r = texture0.SampleLevel(sampler0, t + offsetR, 0).ra;
    float2 g = texture0.SampleLevel(sampler0, t + offsetG, 0).ga;
    float2 b = texture0.SampleLevel(sampler0, t + offsetB, 0).ba;
    float a = (r.y + g.y + b.y) / 3;
    float3 colour = float3(r.x, g.x, b.x);
    if (mode == 0)
        colour *= a;
    float4 shifted = float4(colour, a);
    float4 o = texture0.Load(int3(int2(floor(q)), 0));
    return o + (shifted - o) * alpha;
}
