// The light bloom's column pass: the mean of 2 x range + 1 texels along the column; outside reads as 0.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int range;
    float divive;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
    float4 sum = 0;
    [loop] for (int i = -range; i <= range; ++i)
        sum += texture0.Load(int3(p.x, p.y + i, 0));
    return sum * divive;
}
