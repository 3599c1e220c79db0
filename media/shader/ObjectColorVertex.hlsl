// Coloured object geometry: the colour premultiplied and times the draw's opacity.
#include "ObjectConstant.hlsli"

struct Output {
    float4 position : SV_Position;
    float4 color : COLOR;
};

Output main(float3 position : POSITION, float4 color : COLOR) {
    Output o;
    o.position = mul(float4(position, 1), projection);
    o.color = float4(color.rgb * color.a, color.a) * alpha;
    return o;
}
