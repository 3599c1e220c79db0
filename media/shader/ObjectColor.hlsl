// A coloured object over the frame, by blend mode; the opacity is inside the colour already.
#include "ObjectConstant.hlsli"
#include "BlendMode.hlsli"

Texture2D<float4> frameBuffer : register(t1);

float4 main(float4 position : SV_Position, float4 color : COLOR) : SV_Target {
    if (blend == 0)
        return color;
    if (color.a < 0.001)
        discard;
    return blendMode(blend, color, frameBuffer.Load(int3(position.xy, 0)), 1);
}
