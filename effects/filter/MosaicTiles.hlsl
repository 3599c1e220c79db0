// Cells as raised tiles: the bottom-right rim of a cell darker, the top-left rim brighter.
#include "MosaicLayout.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    int2 cell = cellAt(position.xy);
    float4 c = texture0.Load(int3(cell, 0));
    if (any(cellAt(position.xy + 1) != cell))
        return float4(c.rgb * 0.75, c.a);
    if (any(cellAt(position.xy - 1) != cell))
        return float4(c.rgb * 1.25, c.a);
    return c;
}
