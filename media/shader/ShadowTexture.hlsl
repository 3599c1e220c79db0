// A textured object into a light's shadow map.
#include "ObjectSample.hlsli"
#include "ShadowMap.hlsli"

void main(float4 position : SV_Position, float2 uv : TEXCOORD0, float k : TEXCOORD1) {
    storeShadow(position, texture0.SampleLevel(sampler0, uv, 0).a * k);
}
