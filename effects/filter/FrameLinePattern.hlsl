// The frame line with a pattern.
#define PATTERN 1
#include "FrameLine.hlsli"
