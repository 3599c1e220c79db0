// One of the border passes.
#define NEAR 1
#define PATTERN 1
#include "Border.hlsli"
