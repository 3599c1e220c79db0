// The waveform display's mirrored spectrum: bars grow up and down from the centre line, whose
// row is always drawn.
#include "WaveformCells.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    int ix, iy;
    if (!cell(float(res.x) * position.x / float(size.x), pad.x, ix)) return 0;
    if (!cell(float(res.y) * abs(float(size.y) - 2 * position.y) / float(size.y), pad.y, iy)) return 0;
    int level = int(trunc(float(res.y) * valueAt(ix) * vol));
    return iy <= level ? color : 0;
}
