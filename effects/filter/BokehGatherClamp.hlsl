// The lens blur gather.
#define SHRUNK 0
#define CLAMP 1
#include "BokehGather.hlsli"
