// A built-in figure filling the target as alpha, 4 x 4 samples per pixel: the whole target, the
// inscribed circle, or a polygon (even-odd rule) in unit coordinates -1..1 across the target.
cbuffer constant0 : register(b0) {
    int count;   // polygon vertices, 0 for no polygon
    int circle;  // 1 for the circle
    float2 size;
    float4 vertices[5];  // two vertices per entry
};

float2 vertexAt(int i) {
    float4 v = vertices[i / 2];
    return (i % 2) == 0 ? v.xy : v.zw;
}

bool inside(float2 p) {
    if (circle != 0)
        return dot(p, p) <= 1;
    if (count == 0)
        return true;
    bool result = false;
    float2 a = vertexAt(count - 1);
    for (int i = 0; i < count; ++i) {
        float2 b = vertexAt(i);
        if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x)
            result = !result;
        a = b;
    }
    return result;
}

float4 main(float4 position : SV_Position) : SV_Target {
    float2 corner = floor(position.xy);
    float covered = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            float2 s = corner + (float2(i, j) + 0.5) / 4;
            if (inside(s / size * 2 - 1))
                covered += 1;
        }
    return float4(0, 0, 0, covered / 16);
}
