// The light filter's passes along one axis: GROW 1 sums 2r + 1 texels ending at the pixel (the
// target is 2r larger), else r on each side; WHAT 0 sums whole texels, 1 the alphas times the
// light colour, 2 the transparency (outside counts as fully transparent) times the light colour.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float4 color;
    int range;
    float divive;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
#if AXIS_X
    int c = p.x;
#else
    int c = p.y;
#endif
#if GROW
    int first = c - 2 * range;
    int last = c;
#else
    int first = c - range;
    int last = c + range;
#endif
    float4 sum = 0;
    for (int k = first; k <= last; ++k) {
#if AXIS_X
        float4 t = texture0.Load(int3(k, p.y, 0));
#else
        float4 t = texture0.Load(int3(p.x, k, 0));
#endif
#if WHAT == 0
        sum += t;
#elif WHAT == 1
        sum.a += t.a;
#else
        sum.a += 1 - t.a;
#endif
    }
#if WHAT == 0
    return sum * divive;
#else
    return color * (sum.a * divive);
#endif
}
