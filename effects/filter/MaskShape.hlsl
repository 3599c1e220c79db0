// The mask placed on the object: the pixel relative to the mask centre, turned back by the angle,
// samples the mask; its brightness becomes the alpha the blend multiplies the object by.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float2 offset;
    float2 inverseMaskSize;
    float angleS;
    float angleC;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float2 p = position.xy + offset;
    float u = (p.x * angleC + p.y * angleS) * inverseMaskSize.x + 0.5;
    float v = (-p.x * angleS + p.y * angleC) * inverseMaskSize.y + 0.5;
    float4 c = texture0.Sample(sampler0, float2(u, v));
    return float4(0, 0, 0, dot(c.rgb, float3(0.299, 0.587, 0.114)));
}
