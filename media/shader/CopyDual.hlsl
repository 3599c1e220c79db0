// Two outputs for dual-source blending: texture0 first, texture1 second.
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> texture1 : register(t1);

struct Output {
    float4 color0 : SV_Target0;
    float4 color1 : SV_Target1;
};

Output main(float4 position : SV_Position) {
    int3 p = int3(position.xy, 0);
    Output o;
    o.color0 = texture0.Load(p);
    o.color1 = texture1.Load(p);
    return o;
}
