// A pass of the light filter.
#define AXIS_X 1
#define GROW 1
#define WHAT 0
#include "LightPass.hlsli"
