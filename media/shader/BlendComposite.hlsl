// The source composited over a copy of the frame buffer by blend mode.
#include "BlendMode.hlsli"

Texture2D<float4> texture0 : register(t0);
Texture2D<float4> frameBuffer : register(t1);
cbuffer constant0 : register(b0) {
    int blend;
    float alpha;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int3 p = int3(position.xy, 0);
    float4 s = texture0.Load(p);
    if (s.a < 0.001)
        discard;
    return blendMode(blend, s, frameBuffer.Load(p), alpha);
}
