// The sharpening pass for rows whose blur reaches no edge.
#define SHARPEN_INSIDE 1
#include "Sharpen.hlsl"
