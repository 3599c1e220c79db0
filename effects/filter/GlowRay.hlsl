// Two opposite rays from every pixel, fading with a smooth curve; the backward ray is scaled by stepRatio.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float2 offset;
    float2 step;
    float stepRatio;
    int sampleNum;
};

float weight(int k) {
    float u = saturate(float(sampleNum - k) / float(sampleNum));
    return u * u * (3 - 2 * u);
}

float4 main(float4 position : SV_Position) : SV_Target {
    float2 s = position.xy + offset;
    float4 sum = texture0.Load(int3(int2(s), 0));
    float total = 1;
    for (int k = 1; k < sampleNum; ++k) {
        float w = weight(k);
        sum += w * (texture0.Load(int3(int2(s + k * step), 0)) + texture0.Load(int3(int2(s - k * step * stepRatio), 0)));
        total += 2 * w;
    }
    return sum / total;
}
