// The border blur's alpha mean along rows.
#define AXIS_X 1
#include "BorderAlphaBlur.hlsli"
