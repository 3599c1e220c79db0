// Area resize along x: the weighted average of the source span one output pixel covers.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float ratio;
    int limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
    float a = p.x * ratio;
    float b = a + ratio;
    int s = int(a);
    float4 sum = texture0.Load(int3(min(s, limit), p.y, 0)) * (1 - (a - s));
    for (int k = s + 1; k < b; ++k)
        sum += texture0.Load(int3(min(k, limit), p.y, 0)) * min(b - k, 1);
    return sum / ratio;
}
