// Raised edges: the alpha ahead along the light direction less the alpha behind lightens or
// darkens the straight colour.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float2 step;
    float depth;
    int sampleNum;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float4 t = texture0.Load(int3(position.xy, 0));
    if (t.a < 0.001)
        return t;
    float s = 0;
    for (int k = 1; k <= sampleNum; ++k) {
        s += texture0.Load(int3(int2(position.xy + k * step), 0)).a;
        s -= texture0.Load(int3(int2(position.xy - k * step), 0)).a;
    }
    float3 c = saturate(t.rgb / t.a + s * depth);
    return float4(c * t.a, t.a);
}
