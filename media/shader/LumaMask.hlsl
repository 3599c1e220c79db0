// A smooth step of the inverted luminance between two limits, in alpha only.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float limitMin;
    float limitMax;
    float2 scale;
};

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    float4 c = texture0.Sample(sampler0, (uv - 0.5) * scale + 0.5);
    float m = 1 - dot(c.rgb, float3(0.299, 0.587, 0.114));
    float x = saturate((m - limitMin) / (limitMax - limitMin));
    return float4(0, 0, 0, x * x * (3 - 2 * x));
}
