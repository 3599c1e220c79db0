// Merges the camera's transparent layer into the frame where it lies in front of the opaque surface.
#include "ObjectConstant.hlsli"
#include "BlendMode.hlsli"
#include "ObjectDepth.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
    if (depthBuffer[p] >= transparentDepthBuffer[p])
        discard;
    return transparentBuffer[p];
}
