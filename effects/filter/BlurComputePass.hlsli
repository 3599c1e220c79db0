// One box pass of the shared blur along one axis as a running sum: one thread walks one row
// (AXIS_X 1) or column (AXIS_X 0) of the target, so the cost does not grow with the radius.
// A group holds kLines neighbouring lines: a software device runs a group's threads side by side
// in its vector lanes, where a group of one thread would leave all but one lane idle.
// MODE as in BlurPass.hlsli.
Texture2D<float4> src : register(t0);
RWTexture2D<float4> dst : register(u0);
cbuffer constant0 : register(b0) {
    int width;
    int height;
    int range;
    float divide;
};

float4 readAt(int line, int k, int length) {
#if MODE == 2
    k = clamp(k, 0, length - 1);
#endif
#if AXIS_X
    return src.Load(int3(k, line, 0));
#else
    return src.Load(int3(line, k, 0));
#endif
}

void store(int line, int k, float4 value) {
#if AXIS_X
    dst[int2(k, line)] = value;
#else
    dst[int2(line, k)] = value;
#endif
}

#define kLines 8
#if AXIS_X
[numthreads(1, kLines, 1)]
#else
[numthreads(kLines, 1, 1)]
#endif
void main(uint3 thread : SV_DispatchThreadID) {
#if AXIS_X
    int line = int(thread.y);
    int length = width;
    if (line >= height) return;
#else
    int line = int(thread.x);
    int length = height;
    if (line >= width) return;
#endif
    // The software device pays much the same for each turn of a loop whatever it holds, so the
    // lines walk four steps a turn; the sums take the same additions in the same order.
    float4 sum = 0;
#if MODE == 0
#define STEP(p) \
    sum += readAt(line, p, length); \
    store(line, p, sum * divide); \
    sum -= readAt(line, (p) - 2 * range, length);
#else
    int i = -range;
    for (; i + 3 < range; i += 4) {
        sum += readAt(line, i, length);
        sum += readAt(line, i + 1, length);
        sum += readAt(line, i + 2, length);
        sum += readAt(line, i + 3, length);
    }
    for (; i < range; ++i)
        sum += readAt(line, i, length);
#define STEP(p) \
    sum += readAt(line, (p) + range, length); \
    store(line, p, sum * divide); \
    sum -= readAt(line, (p) - range, length);
#endif
    int p = 0;
    for (; p + 3 < length; p += 4) {
        STEP(p)
        STEP(p + 1)
        STEP(p + 2)
        STEP(p + 3)
    }
    for (; p < length; ++p) {
        STEP(p)
    }
}
