// One box pass of the shared blur along one axis: AXIS_X 1 for rows, 0 for columns; MODE 0 grows
// the picture by the radius on both sides, 1 keeps its size reading transparency outside, 2 keeps
// its size repeating the edge texel.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int width;
    int height;
    int range;
    float divive;
};

float4 readAt(int2 p, int k) {
#if AXIS_X
    int2 q = int2(k, p.y);
#else
    int2 q = int2(p.x, k);
#endif
#if MODE == 2
    q = clamp(q, int2(0, 0), int2(width - 1, height - 1));
#endif
    return texture0.Load(int3(q, 0));
}

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
#if AXIS_X
    int c = p.x;
#else
    int c = p.y;
#endif
#if MODE == 0
    int first = c - 2 * range;
    int last = c;
#else
    int first = c - range;
    int last = c + range;
#endif
    float4 sum = 0;
    for (int k = first; k <= last; ++k)
        sum += readAt(p, k);
    return sum * divive;
}
