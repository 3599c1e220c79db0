// A textured, tinted pixel: proves that pixel shaders compile to byte code at build time.
Texture2D source : register(t0);
SamplerState linearSampler : register(s0);
cbuffer Tint : register(b0) {
    float4 tint;
};

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    return source.Sample(linearSampler, uv) * tint;
}
