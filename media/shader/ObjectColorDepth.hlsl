// A coloured object under a camera: the textured variant's depth rules with the vertex colour.
#include "ObjectConstant.hlsli"
#include "BlendMode.hlsli"
#include "ObjectDepth.hlsli"

float4 main(float4 position : SV_Position, float4 color : COLOR) : SV_Target {
    int2 p = int2(position.xy);
    float weight = depthWeight(p, position.z);
    if (weight <= 0)
        discard;
    return storeDepth(p, position.z, weight, blendedColor(p, color, 1));
}
