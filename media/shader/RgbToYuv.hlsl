// RGB texel (clamped to 0..1) to YUV: transform rows dotted with the texel, plus offset.
Texture2D<float4> texture0 : register(t0);
cbuffer Constant : register(b0) {
    float4 transform[4];
    float4 offset;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float4 v = saturate(texture0.Load(int3(position.xy, 0)));
    return float4(dot(transform[0], v), dot(transform[1], v), dot(transform[2], v), dot(transform[3], v)) + offset;
}
