#define RASTER_VERTICAL
#define RASTER_RANDOM
#include "RasterPass.hlsli"
