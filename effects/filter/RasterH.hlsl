#include "RasterPass.hlsli"
