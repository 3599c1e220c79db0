// Shrinks a picture in one pass: each pixel the average of the source area it covers, weighted
// by how much of each texel lies inside it (the ratios are source texels per pixel, above 1).
// Up to two texels a pixel on both axes, a span touches at most three texels an axis: the first
// two are read as one bilinear sample placed between them by their weights, the third alone at
// its centre, so four filtered reads give the exact average.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);  // linear, clamped to the edges
cbuffer constant0 : register(b0) {
    float2 ratio;
    int2 limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
    float2 a = p * ratio;
    float2 b = a + ratio;
    int2 s = int2(a);
    if (ratio.x <= 2 && ratio.y <= 2) {
        float2 w0 = s + 1 - a;
        float2 w1 = min(b, s + 2) - (s + 1);
        float2 w2 = max(b - (s + 2), 0);
        float2 size = limit + 1;
        float2 first = (s + 0.5 + w1 / (w0 + w1)) / size;
        float2 third = (s + 2.5) / size;
        float2 wa = w0 + w1;
        float4 sum = texture0.SampleLevel(sampler0, first, 0) * (wa.x * wa.y) +
                     texture0.SampleLevel(sampler0, float2(third.x, first.y), 0) * (w2.x * wa.y) +
                     texture0.SampleLevel(sampler0, float2(first.x, third.y), 0) * (wa.x * w2.y) +
                     texture0.SampleLevel(sampler0, third, 0) * (w2.x * w2.y);
        return sum / (ratio.x * ratio.y);
    }
    float4 sum = 0;
    for (int y = s.y; y < b.y; ++y) {
        float wy = min(b.y, y + 1) - max(a.y, y);
        float4 row = 0;
        for (int x = s.x; x < b.x; ++x)
            row += texture0.Load(int3(min(x, limit.x), min(y, limit.y), 0)) * (min(b.x, x + 1) - max(a.x, x));
        sum += row * wy;
    }
    return sum / (ratio.x * ratio.y);
}
