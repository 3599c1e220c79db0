// Lit textured geometry: as the plain one, plus the normal turned into the world and the shine.
#include "ObjectConstant.hlsli"

struct Output {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float alpha : TEXCOORD1;
    float4 normal : NORMAL;
};

Output main(float3 position : POSITION, float3 normal : NORMAL, float2 uv : TEXUV, float color : COLOR) {
    Output o;
    o.position = mul(float4(position, 1), projection);
    o.uv = uv;
    o.alpha = color * alpha;
    float len = length(normal);
    float3 n = len > 0 ? normal / len : 0;
    o.normal = float4(mul(n, (float3x3)normalWorld), shine);
    return o;
}
