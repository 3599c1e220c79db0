// A textured object under a camera: depth-tested against the frame's depth buffer, translucent
// parts gathered in the transparency buffer, opaque parts written to the frame.
#include "ObjectConstant.hlsli"
#include "ObjectSample.hlsli"
#include "BlendMode.hlsli"
#include "ObjectDepth.hlsli"

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0, float k : TEXCOORD1) : SV_Target {
    int2 p = int2(position.xy);
    float weight = depthWeight(p, position.z);
    if (weight <= 0)
        discard;
    return storeDepth(p, position.z, weight, blendedColor(p, sampleObject(uv), k));
}
