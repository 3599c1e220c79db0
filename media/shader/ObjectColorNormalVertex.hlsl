// Lit coloured geometry: as the plain one, plus the normal turned into the world and the shine.
#include "ObjectConstant.hlsli"

struct Output {
    float4 position : SV_Position;
    float4 color : COLOR;
    float4 normal : NORMAL;
};

Output main(float3 position : POSITION, float3 normal : NORMAL, float4 color : COLOR) {
    Output o;
    o.position = mul(float4(position, 1), projection);
    o.color = float4(color.rgb * color.a, color.a) * alpha;
    float len = length(normal);
    float3 n = len > 0 ? normal / len : 0;
    o.normal = float4(mul(n, (float3x3)normalWorld), shine);
    return o;
}
