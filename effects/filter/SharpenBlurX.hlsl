// The horizontal half of the sharpening blur.
#define AXIS_X 1
#include "SharpenBlur.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
    return twoBoxes(int2(position.xy));
}
