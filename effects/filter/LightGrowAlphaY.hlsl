// A pass of the light filter.
#define AXIS_X 0
#define GROW 1
#define WHAT 1
#include "LightPass.hlsli"
