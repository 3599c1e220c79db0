// Linear resize along both axes in one pass: the horizontal formula on the two rows the vertical
// one needs, then the vertical one.
#include "../../media/shader/ResizeLinear.hlsli"
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float2 ratio;
    int2 limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    LinearTaps x = linearTaps(position.x, ratio.x, limit.x);
    LinearTaps y = linearTaps(position.y, ratio.y, limit.y);
    float4 top = linearMix(texture0.Load(int3(x.first, y.first, 0)), texture0.Load(int3(x.second, y.first, 0)), x.weight);
    float4 bottom =
        linearMix(texture0.Load(int3(x.first, y.second, 0)), texture0.Load(int3(x.second, y.second, 0)), x.weight);
    return linearMix(top, bottom, y.weight);
}
