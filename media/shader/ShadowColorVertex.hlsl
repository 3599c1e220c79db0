// Coloured geometry seen from a light, for its shadow map: only the coverage matters.
#include "ObjectConstant.hlsli"
#include "ShadowConstant.hlsli"

struct Output {
    float4 position : SV_Position;
    float alpha : TEXCOORD1;
};

Output main(float3 position : POSITION, float4 color : COLOR) {
    Output o;
    o.position = mul(float4(position, 1), lightProjection);
    o.alpha = color.a * alpha;
    return o;
}
