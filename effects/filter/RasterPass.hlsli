// The raster shift: the mean of the source pixels between the shifts of the neighbouring rows,
// along the row (or the column with RASTER_VERTICAL). RASTER_RANDOM weights each sine by the
// smooth noise texture.
Texture2D<float4> texture0 : register(t0);
Texture2D<float> random : register(t1);
cbuffer constant0 : register(b0) {
    int type;
    int offset;
    float length;
    float cycle;
    float PI2divideRange;
    float divideRange;
};

#ifdef RASTER_RANDOM
// One noise term: its phase, weight, constant and which texel coordinate follows the index.
float term(float phase, float weight, int c, int layout, int fixed) {
    int i = (int(phase * divideRange) + c) % 256;
    int2 texel = layout == 0 ? int2(i, fixed) : layout == 1 ? int2(fixed, i) : int2(i, i);
    float noise = i < 0 ? 0 : random.Load(int3(texel, 0));
    return sin(phase * PI2divideRange) * noise * weight;
}

float wave(float q) {
    float p1 = q + cycle, p5 = q + 0.5 * cycle, p25 = q + 0.25 * cycle;
    return term(p1, 16.0 / 49, 1, 0, 1) + term(p5, 8.0 / 49, 7, 1, 7) + term(p25, 4.0 / 49, 13, 2, 0) +
           term(2 * p1, 8.0 / 49, 2, 0, 2) + term(2 * p5, 4.0 / 49, 8, 1, 8) + term(2 * p25, 2.0 / 49, 14, 2, 0) +
           term(4 * p1, 4.0 / 49, 3, 0, 3) + term(4 * p5, 2.0 / 49, 9, 1, 9) + term(4 * p25, 1.0 / 49, 15, 2, 0);
}
#else
float wave(float q) { return sin((q + cycle) * PI2divideRange); }
#endif

float4 main(float4 position : SV_Position) : SV_Target {
#ifdef RASTER_VERTICAL
    int along = int(position.y), across = int(position.x);
#else
    int along = int(position.x), across = int(position.y);
#endif
    int shifted = along + offset - int(length);
    float a = wave(float(across - 1)), b = wave(float(across + 1));
    int from = shifted + int(min(a, b) * length + 0.5), to = shifted + int(max(a, b) * length + 0.5);
    float4 sum = 0;
    for (int k = from; k <= to; ++k) {
#ifdef RASTER_VERTICAL
        sum += texture0.Load(int3(across, k, 0));
#else
        sum += texture0.Load(int3(k, across, 0));
#endif
    }
    return sum / float(to - from + 1);
}
