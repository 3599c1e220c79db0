// Linear resize along y.
#include "ResizeLinear.hlsli"
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float ratio;
    int limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    LinearTaps y = linearTaps(position.y, ratio, limit);
    int x = int(position.x);
    return linearMix(texture0.Load(int3(x, y.first, 0)), texture0.Load(int3(x, y.second, 0)), y.weight);
}
