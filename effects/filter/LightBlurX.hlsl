// A pass of the light filter.
#define AXIS_X 1
#define GROW 0
#define WHAT 0
#include "LightPass.hlsli"
