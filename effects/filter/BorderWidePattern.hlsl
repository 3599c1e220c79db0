// One of the border passes.
#define NEAR 0
#define PATTERN 1
#include "Border.hlsli"
