// The horizontal half of the sharpening blur. SharpenBlurXInside.hlsl builds it for the columns
// away from the left and right edges.
#define AXIS_X 1
#include "SharpenBlur.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
#if SHARPEN_INSIDE
    return twoBoxesInside(int2(position.xy));
#else
    return twoBoxes(int2(position.xy));
#endif
}
