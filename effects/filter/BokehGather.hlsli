// The lens blur's gather: the mask-weighted mean of the taps under an n x n aperture, mask row 0
// at the bottom. SHRUNK 1 samples a shrunk picture bilinearly through sampler 0; else texels are
// read by integer position, CLAMP 1 repeating the edge, CLAMP 0 reading transparency outside.
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> mask : register(t1);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float2 offset;
    float2 step;
    float2 ratio;
    int sampleNum;
};

float4 tap(float2 p, int i, int j) {
#if SHRUNK
    float2 t = p * ratio + offset + float2(i * step.x, -(j + 1) * step.y);
    return texture0.SampleLevel(sampler0, t, 0);
#else
    int2 q = int2(p + offset + float2(i, -1 - j));
#if CLAMP
    uint width, height;
    texture0.GetDimensions(width, height);
    q = clamp(q, int2(0, 0), int2(width - 1, height - 1));
#endif
    return texture0.Load(int3(q, 0));
#endif
}

float4 main(float4 position : SV_Position) : SV_Target {
    float4 sum = 0;
    float total = 0;
    for (int j = 0; j < sampleNum; ++j)
        for (int i = 0; i < sampleNum; ++i) {
            float m = mask.Load(int3(i, j, 0)).a;
            if (m > 0) {
                sum += m * tap(position.xy, i, j);
                total += m;
            }
        }
    // A mask that covers nothing gives the picture as an aperture of one tap would.
    if (total <= 0)
        return tap(position.xy, sampleNum / 2, sampleNum / 2);
    return sum / total;
}
