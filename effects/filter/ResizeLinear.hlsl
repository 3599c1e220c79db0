// Linear resize along both axes in one pass: the horizontal linear pass on the two rows the
// vertical one needs, then the vertical one, each texel(i0) + (texel(i1) - texel(i0)) * f with
// s = x * ratio - 0.5, i0 truncated toward zero.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float2 ratio;
    int2 limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float2 s = position.xy * ratio - 0.5;
    int2 i0 = int2(s);
    float2 f = s - i0;
    int2 a = clamp(i0, 0, limit);
    int2 b = clamp(i0 + 1, 0, limit);
    float4 t00 = texture0.Load(int3(a.x, a.y, 0));
    float4 t10 = texture0.Load(int3(b.x, a.y, 0));
    float4 t01 = texture0.Load(int3(a.x, b.y, 0));
    float4 t11 = texture0.Load(int3(b.x, b.y, 0));
    float4 top = t00 + (t10 - t00) * f.x;
    float4 bottom = t01 + (t11 - t01) * f.x;
    return top + (bottom - top) * f.y;
}
