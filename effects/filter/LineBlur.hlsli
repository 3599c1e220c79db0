// Taps both ways along one step from every pixel: forward k = 0 .. n - 1, backward k = 1 .. n - 1
// scaled by stepRatio, texels read at truncated positions (transparent outside). SMOOTH 0 weighs
// them 1 - k^2 / n^2 (the directional blur), SMOOTH 1 by the smooth curve u^2 (3 - 2u) with
// u = (n - k) / n (the glow's rays).
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float2 offset;
    float2 step;
    float stepRatio;
    int sampleNum;
};

float weight(int k) {
#if SMOOTH
    float u = saturate(float(sampleNum - k) / float(sampleNum));
    return u * u * (3 - 2 * u);
#else
    return 1 - float(k * k) / (float(sampleNum) * float(sampleNum));
#endif
}

float4 main(float4 position : SV_Position) : SV_Target {
    float2 q = position.xy + offset;
    float4 sum = texture0.Load(int3(int2(q), 0));
    float total = 1;
    for (int k = 1; k < sampleNum; ++k) {
        float w = weight(k);
        sum += w * (texture0.Load(int3(int2(q + k * step), 0)) + texture0.Load(int3(int2(q - k * step * stepRatio), 0)));
        total += 2 * w;
    }
    return sum / total;
}
