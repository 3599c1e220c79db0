// One of the border passes.
#define NEAR 1
#define PATTERN 0
#include "Border.hlsli"
