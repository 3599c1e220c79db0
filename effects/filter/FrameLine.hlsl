// The frame line in its colour.
#define PATTERN 0
#include "FrameLine.hlsli"
