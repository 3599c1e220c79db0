// Each pixel takes the mean colour of its cell.
#include "MosaicLayout.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    return texture0.Load(int3(cellAt(position.xy), 0));
}
