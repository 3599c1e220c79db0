// Area resize along both axes in one pass: the weighted average over the source span one output
// pixel covers, the rows' horizontal means first, as the horizontal then the vertical area pass.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float2 ratio;
    int2 limit;
};

float4 rowMean(int x, int y) {
    float a = x * ratio.x;
    float b = a + ratio.x;
    int s = int(a);
    float4 sum = texture0.Load(int3(min(s, limit.x), y, 0)) * (1 - (a - s));
    for (int k = s + 1; k < b; ++k)
        sum += texture0.Load(int3(min(k, limit.x), y, 0)) * min(b - k, 1);
    return sum / ratio.x;
}

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
    float a = p.y * ratio.y;
    float b = a + ratio.y;
    int s = int(a);
    float4 sum = rowMean(p.x, min(s, limit.y)) * (1 - (a - s));
    for (int k = s + 1; k < b; ++k)
        sum += rowMean(p.x, min(k, limit.y)) * min(b - k, 1);
    return sum / ratio.y;
}
