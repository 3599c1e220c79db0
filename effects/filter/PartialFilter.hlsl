// "部分フィルタ": the filtered picture, read at the frame pixel plus `offset`, as the first output,
// and the mask's brightness at the pixel as the second output's alpha, which the dual-source blend
// uses to mix it over the frame.
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> mask : register(t1);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    int2 offset;
    float2 offsetMask;
    float2 inverseMaskSize;
    float angleS;
    float angleC;
};

struct Output {
    float4 colour : SV_Target0;
    float4 weight : SV_Target1;
};

Output main(float4 position : SV_Position) {
    Output o;
    o.colour = texture0.Load(int3(int2(position.xy) + offset, 0));
    float2 p = position.xy + offsetMask;
    float u = (p.x * angleC + p.y * angleS) * inverseMaskSize.x + 0.5;
    float v = (-p.x * angleS + p.y * angleC) * inverseMaskSize.y + 0.5;
    float4 c = mask.Sample(sampler0, float2(u, v));
    o.weight = float4(0, 0, 0, dot(c.rgb, float3(0.299, 0.587, 0.114)));
    return o;
}
