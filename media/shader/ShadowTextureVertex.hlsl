// Textured geometry seen from a light, for its shadow map.
#include "ObjectConstant.hlsli"
#include "ShadowConstant.hlsli"

struct Output {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float alpha : TEXCOORD1;
};

Output main(float3 position : POSITION, float2 uv : TEXUV, float color : COLOR) {
    Output o;
    o.position = mul(float4(position, 1), lightProjection);
    o.uv = uv;
    o.alpha = color * alpha;
    return o;
}
