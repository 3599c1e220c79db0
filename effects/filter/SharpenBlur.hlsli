// Both box passes of the shared blur's clamped mode along one axis in one pass (AXIS_X 1 for rows,
// 0 for columns): the second box sums the first box's means at the clamped positions around the
// pixel; near the edges the first box slides along with two reads a step.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int wide;    // radius of the first box
    int narrow;  // radius of the second box
    float divide;
    float level;
};

float4 readAt(int2 p, int k, int last) {
#if AXIS_X
    return texture0.Load(int3(clamp(k, 0, last), p.y, 0));
#else
    return texture0.Load(int3(p.x, clamp(k, 0, last), 0));
#endif
}

// Away from the edges the two boxes are one kernel, its weights falling at both ends: the count
// of the second box's positions whose first box reaches the texel.
float4 insideBoxes(int2 p, int c, int last) {
    float4 sum = 0;
    for (int d = -wide - narrow; d <= wide + narrow; ++d)
        sum += readAt(p, c + d, last) * float(min(narrow, d + wide) - max(-narrow, d - wide) + 1);
    return sum * divide;
}

// The pixel's axis position and the last texel along the axis.
int2 axisOf(int2 p) {
    uint w, h;
    texture0.GetDimensions(w, h);
#if AXIS_X
    return int2(p.x, int(w) - 1);
#else
    return int2(p.y, int(h) - 1);
#endif
}

// Both boxes for a pixel away from the edges only (c - narrow >= 0 and c + narrow <= last).
float4 twoBoxesInside(int2 p) {
    int2 at = axisOf(p);
    return insideBoxes(p, at.x, at.y);
}

float4 twoBoxes(int2 p) {
    int2 at = axisOf(p);
    int c = at.x, last = at.y;
    if (c - narrow >= 0 && c + narrow <= last) return insideBoxes(p, c, last);
    int i = clamp(c - narrow, 0, last);
    float4 box = 0;
    for (int k = i - wide; k <= i + wide; ++k)
        box += readAt(p, k, last);
    float4 sum = box;
    for (int j = c - narrow + 1; j <= c + narrow; ++j) {
        int n = clamp(j, 0, last);
        if (n != i) {
            box += readAt(p, n + wide, last) - readAt(p, i - wide, last);
            i = n;
        }
        sum += box;
    }
    return sum * divide;
}
