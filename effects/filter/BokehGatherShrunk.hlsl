// The lens blur gather.
#define SHRUNK 1
#define CLAMP 0
#include "BokehGather.hlsli"
