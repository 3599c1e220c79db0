// The horizontal half of the sharpening blur for columns whose blur reaches no edge.
#define SHARPEN_INSIDE 1
#include "SharpenBlurX.hlsl"
