// Each channel moves towards the neighbours of the square whose difference rises up to the limit
// and fades out at twice the limit; texels outside the picture read as transparent.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int range;
    float level;
    float limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int2 c = int2(position.xy);
    float4 p = texture0.Load(int3(c, 0));
    if (p.a < 0.001)
        return p;
    float3 sum = 0;
    for (int j = -range; j <= range; ++j)
        for (int i = -range; i <= range; ++i) {
            float4 q = texture0.Load(int3(c + int2(i, j), 0));
            float3 d = q.rgb - p.rgb;
            float3 ad = abs(d);
            float3 f = min(max(ad - 2 * max(ad - limit, 0), 0), min(p.a, q.a));
            sum += sign(d) * f;
        }
    return float4(p.rgb + sum * level, p.a);
}
