// A light bloom pass: the mean of 2 x range + 1 texels along one axis; outside reads as 0.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int range;
    float divive;
};

float4 boxMean(float4 position, int2 step) {
    int2 p = int2(position.xy);
    float4 sum = 0;
    [loop] for (int i = -range; i <= range; ++i)
        sum += texture0.Load(int3(p + step * i, 0));
    return sum * divive;
}
