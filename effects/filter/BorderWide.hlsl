// One of the border passes.
#define NEAR 0
#define PATTERN 0
#include "Border.hlsli"
