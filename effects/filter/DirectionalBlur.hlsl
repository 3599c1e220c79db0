// The pan blur of "方向ブラー".
#define SMOOTH 0
#include "LineBlur.hlsli"
