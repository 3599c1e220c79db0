// A lit textured object under a camera: the depth variant that also stores normals and shine.
#include "ObjectConstant.hlsli"
#include "ObjectSample.hlsli"
#include "BlendMode.hlsli"
#include "ObjectNormal.hlsli"

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0, float k : TEXCOORD1, float4 normal : NORMAL,
            bool front : SV_IsFrontFace) : SV_Target {
    int2 p = int2(position.xy);
    float weight = depthWeight(p, position.z);
    if (weight <= 0)
        discard;
    return storeLit(p, position.z, weight, blendedColor(p, sampleObject(uv), k), facing(normal, front));
}
