// Chroma key combine pass with erosion.
#define ERODE 1
#include "ChromaKeyCombine.hlsli"
