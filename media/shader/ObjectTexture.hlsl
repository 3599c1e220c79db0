// A textured object over the frame: normal mode composes the texel times the opacity; the other
// modes read the frame copy and compute the blend table.
#include "ObjectConstant.hlsli"
#include "ObjectSample.hlsli"
#include "BlendMode.hlsli"

Texture2D<float4> frameBuffer : register(t1);

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0, float k : TEXCOORD1) : SV_Target {
    float4 s = sampleObject(uv);
    if (blend == 0)
        return s * k;
    if (s.a < 0.001)
        discard;
    return blendMode(blend, s, frameBuffer.Load(int3(position.xy, 0)), k);
}
