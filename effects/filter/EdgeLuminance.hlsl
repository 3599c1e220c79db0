// Edges of the luminance.
#define WHAT 1
#include "Edge.hlsli"
