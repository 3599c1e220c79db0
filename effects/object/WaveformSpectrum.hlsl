// The waveform display's spectrum: a bar per band, its rows counted from the bottom.
#include "WaveformCells.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    int ix, iy;
    if (!cell(float(res.x) * position.x / float(size.x), pad.x, ix)) return 0;
    if (!cell(float(res.y) * (float(size.y) - position.y) / float(size.y), pad.y, iy)) return 0;
    int level = int(trunc(float(res.y) * valueAt(ix) * vol));
    return iy < level ? color : 0;
}
