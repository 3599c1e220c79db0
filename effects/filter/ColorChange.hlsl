// Colour-range conversion without erosion.
#define ERODE 0
#include "ColorChange.hlsli"
