// Edges of the alpha.
#define WHAT 2
#include "Edge.hlsli"
