// Span box pass of the shared blur.
#define AXIS_X 1
#define MODE 2
#include "BlurSpanPass.hlsli"
