// The border blur's alpha mean along columns.
#define AXIS_X 0
#include "BorderAlphaBlur.hlsli"
