// The pan blur: texels both ways along one step, weighted 1 - k^2 / n^2 outwards.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float2 offset;
    float2 step;
    float stepRatio;
    int sampleNum;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float2 q = position.xy + offset;
    float n2 = float(sampleNum) * float(sampleNum);
    float4 sum = texture0.Load(int3(int2(q), 0));
    float total = 1;
    for (int k = 1; k < sampleNum; ++k) {
        float w = 1 - float(k * k) / n2;
        sum += w * (texture0.Load(int3(int2(q + k * step), 0)) + texture0.Load(int3(int2(q - k * step * stepRatio), 0)));
        total += 2 * w;
    }
    return sum / total;
}
