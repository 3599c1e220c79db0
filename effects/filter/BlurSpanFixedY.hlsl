// Span box pass of the shared blur.
#define AXIS_X 0
#define MODE 1
#include "BlurSpanPass.hlsli"
