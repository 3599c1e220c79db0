// The light bloom's column pass.
#include "BloomPass.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    return boxMean(position, int2(0, 1));
}
