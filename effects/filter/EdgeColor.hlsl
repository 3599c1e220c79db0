// Edges of the colour.
#define WHAT 0
#include "Edge.hlsli"
