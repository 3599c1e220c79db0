// The colour key's mask eroded over the (2 range + 1) square around each pixel.
#include "ColorKeyConstants.hlsli"
#include "Erosion.hlsli"

Texture2D<float4> texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
    int2 q = int2(position.xy);
    float m = texture0.Load(int3(q, 0)).a;
    if (m < 0.001)
        return 0;
    return float4(0, 0, 0, erode(texture0, q, range, m, divie));
}
