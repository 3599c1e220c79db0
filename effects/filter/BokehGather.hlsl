// The lens blur gather.
#define SHRUNK 0
#define CLAMP 0
#include "BokehGather.hlsli"
