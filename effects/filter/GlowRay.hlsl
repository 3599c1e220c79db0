// The rays of "グロー".
#define SMOOTH 1
#include "LineBlur.hlsli"
