// The zoom blur: the mean of n texels on the way from the pixel towards the centre.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int sampleNum;
    float sampleStep;
    float2 center;
    float2 offset;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float2 q = position.xy + offset;
    float2 d = (center - q) * sampleStep;
    float4 sum = 0;
    for (int k = 0; k < sampleNum; ++k)
        sum += texture0.Load(int3(int2(q + k * d), 0));
    return sum / sampleNum;
}
