#define RASTER_RANDOM
#include "RasterPass.hlsli"
