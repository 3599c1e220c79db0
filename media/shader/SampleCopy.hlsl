// A filtered sample of the source at the texture coordinate.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    return texture0.Sample(sampler0, uv);
}
