// The waveform display's waveform: the segment from each column's level to the next one's, with
// soft edges weighed from the columns before and after.
#include "WaveformCells.hlsli"

int level(int k) { return int(trunc(float(res.y) * (valueAt(k) * vol + 0.5))); }

float4 main(float4 position : SV_Position) : SV_Target {
    int ix, y;
    if (!cell(float(res.x) * position.x / float(size.x), pad.x, ix)) return 0;
    if (!cell(float(res.y) * position.y / float(size.y), pad.y, y)) return 0;
    int p = level(ix - 1), a = level(ix), b = level(ix + 1), n = level(ix + 2);
    if ((y >= a && y <= b + 1) || (y >= b && y <= a + 1)) return color;
    float w = 0;
    if (a + 1 >= y && y >= p) w = float(y - p) / float(a + 1 - p);
    else if (p + 1 >= y && y >= a) w = float(y - p - 1) / float(a - p - 1);
    if (n + 1 >= y && y >= b) w += float(y - n - 1) / float(b - n - 1);
    else if (b + 1 >= y && y >= n) w += float(y - n) / float(b + 1 - n);
    return color * saturate(w);
}
