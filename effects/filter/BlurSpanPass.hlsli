// One box pass of the shared blur along one axis that gives the pixel passes' values to the bit:
// each output is the sum of its 2r + 1 texels added in order from the first, times `divide`, as
// BlurPass.hlsli adds them. A thread makes kSpan neighbouring outputs of one line from a single
// read of each texel under them (2r + kSpan reads instead of kSpan x (2r + 1)); an output takes a
// texel only inside its own window, so its sum sees no other term and starts from the same zero.
// AXIS_X and MODE as in BlurPass.hlsli.
Texture2D<float4> src : register(t0);
RWTexture2D<float4> dst : register(u0);
cbuffer constant0 : register(b0) {
    int width;
    int height;
    int range;
    float divide;
};

#define kSpan 8

float4 readAt(int line, int k) {
#if AXIS_X
    int2 q = int2(k, line);
#else
    int2 q = int2(line, k);
#endif
#if MODE == 2
    q = clamp(q, int2(0, 0), int2(width - 1, height - 1));
#endif
    return src.Load(int3(q, 0));
}

void store(int line, int k, float4 value) {
#if AXIS_X
    dst[int2(k, line)] = value;
#else
    dst[int2(line, k)] = value;
#endif
}

// Adds the read at k to every sum (a statement list: used in braces).
#define ALL(k) v = readAt(line, k); s0 += v; s1 += v; s2 += v; s3 += v; s4 += v; s5 += v; s6 += v; s7 += v
#define PUT(s, j) if (first + j < length) store(line, first + j, s * divide)

// Each line of the group on its own thread, side by side in a software device's vector lanes
// (columns next to each other for AXIS_X 0, so their reads are too).
#if AXIS_X
[numthreads(1, 64, 1)]
#else
[numthreads(64, 1, 1)]
#endif
void main(uint3 thread : SV_DispatchThreadID) {
#if AXIS_X
    int line = int(thread.y);
    int first = int(thread.x) * kSpan;
    int length = width;
    if (line >= height) return;
#else
    int line = int(thread.x);
    int first = int(thread.y) * kSpan;
    int length = height;
    if (line >= width) return;
#endif
#if MODE == 0
    int start = first - 2 * range;
#else
    int start = first - range;
#endif
    // The windows of the kSpan outputs start one read apart: the first kSpan - 1 reads open them
    // one by one, the reads up to the first window's end go to all (taps >= kSpan, as the caller
    // sees to), and the last kSpan - 1 close them one by one, so each sum adds its own taps in order.
    int taps = 2 * range + 1;
    float4 v, s0, s1, s2, s3, s4, s5, s6, s7;
    s0 = readAt(line, start);
    v = readAt(line, start + 1);
    s0 += v; s1 = v;
    v = readAt(line, start + 2);
    s0 += v; s1 += v; s2 = v;
    v = readAt(line, start + 3);
    s0 += v; s1 += v; s2 += v; s3 = v;
    v = readAt(line, start + 4);
    s0 += v; s1 += v; s2 += v; s3 += v; s4 = v;
    v = readAt(line, start + 5);
    s0 += v; s1 += v; s2 += v; s3 += v; s4 += v; s5 = v;
    v = readAt(line, start + 6);
    s0 += v; s1 += v; s2 += v; s3 += v; s4 += v; s5 += v; s6 = v;
    v = readAt(line, start + 7);
    s0 += v; s1 += v; s2 += v; s3 += v; s4 += v; s5 += v; s6 += v; s7 = v;
    int t = 8;
    for (; t + 3 < taps; t += 4) {
        ALL(start + t);
        ALL(start + t + 1);
        ALL(start + t + 2);
        ALL(start + t + 3);
    }
    for (; t < taps; ++t) {
        ALL(start + t);
    }
    PUT(s0, 0);
    v = readAt(line, start + taps);
    s1 += v; s2 += v; s3 += v; s4 += v; s5 += v; s6 += v; s7 += v;
    PUT(s1, 1);
    v = readAt(line, start + taps + 1);
    s2 += v; s3 += v; s4 += v; s5 += v; s6 += v; s7 += v;
    PUT(s2, 2);
    v = readAt(line, start + taps + 2);
    s3 += v; s4 += v; s5 += v; s6 += v; s7 += v;
    PUT(s3, 3);
    v = readAt(line, start + taps + 3);
    s4 += v; s5 += v; s6 += v; s7 += v;
    PUT(s4, 4);
    v = readAt(line, start + taps + 4);
    s5 += v; s6 += v; s7 += v;
    PUT(s5, 5);
    v = readAt(line, start + taps + 5);
    s6 += v; s7 += v;
    PUT(s6, 6);
    v = readAt(line, start + taps + 6);
    s7 += v;
    PUT(s7, 7);
}
