// A textured object in normal blend mode that covers at least about a pixel per texel everywhere:
// the one sample ObjectTexture takes there, without its shrink loop. A software rasteriser runs
// that loop's gradient samples for every fragment even when no fragment enters it.
#include "ObjectSample.hlsli"

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0, float k : TEXCOORD1) : SV_Target {
    return texture0.SampleLevel(sampler0, uv, 0) * k;
}
