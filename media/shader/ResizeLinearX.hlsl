// Linear resize along x.
#include "ResizeLinear.hlsli"
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float ratio;
    int limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    LinearTaps x = linearTaps(position.x, ratio, limit);
    int y = int(position.y);
    return linearMix(texture0.Load(int3(x.first, y, 0)), texture0.Load(int3(x.second, y, 0)), x.weight);
}
