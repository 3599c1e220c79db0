#define RASTER_VERTICAL
#include "RasterPass.hlsli"
