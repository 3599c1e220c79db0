// Unsharp masking: the vertical half of the blur over the horizontally blurred texture0, and the
// original pixel pushed away from that blur, colour kept within 0 and alpha. SharpenInside.hlsl
// builds it for the rows away from the top and bottom edges.
#define AXIS_X 0
#include "SharpenBlur.hlsli"
Texture2D<float4> original : register(t1);

float4 main(float4 position : SV_Position) : SV_Target {
    int2 at = int2(position.xy);
    float4 p = original.Load(int3(at, 0));
#if SHARPEN_INSIDE
    float4 b = twoBoxesInside(at);
#else
    float4 b = twoBoxes(at);
#endif
    return float4(clamp(p.rgb + (p.rgb - b.rgb) * level, 0, p.a), p.a);
}
