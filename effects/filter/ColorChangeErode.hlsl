// Colour-range conversion with erosion.
#define ERODE 1
#include "ColorChange.hlsli"
