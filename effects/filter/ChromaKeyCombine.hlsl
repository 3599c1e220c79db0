// Chroma key combine pass without erosion.
#define ERODE 0
#include "ChromaKeyCombine.hlsli"
