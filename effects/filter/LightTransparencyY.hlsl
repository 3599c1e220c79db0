// A pass of the light filter.
#define AXIS_X 0
#define GROW 0
#define WHAT 2
#include "LightPass.hlsli"
