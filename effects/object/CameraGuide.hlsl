// The camera's preview guide lines (floor grid, axes, the real camera seen from the free view):
// each line is a quad with u along it and v across it. A line hidden behind a drawn surface is
// cut away, one just behind it fades, translucent lines go to the transparent layer like
// translucent objects so the finishing merge puts them in depth order.
cbuffer Constant : register(b0) {
    float4 color;
};
static const int blend = 0;  // the object depth rules below blend premultiplied over

#include "../../media/shader/BlendMode.hlsli"
#include "../../media/shader/ObjectDepth.hlsli"

// How far t lies outside 0 ... 1.
float outside(float t) {
    return max(t, 1) - 1 - min(t, 0);
}

// The coordinate moved by its screen step either way along x and y: how much of the pixel
// reaches past the quad's edges.
float edgeSum(float t) {
    float dx = ddx(t), dy = ddy(t);
    return outside(t + dx) + outside(t - dx) + outside(t + dy) + outside(t - dy);
}

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    float coverage = max(1 - abs(edgeSum(uv.y) - edgeSum(uv.x)), 0);
    int2 p = int2(position.xy);
    float z = position.z;
    float weight = depthWeight(p, z);
    if (weight <= 0)
        discard;
    float4 c = color * coverage * (1 - saturate(z * 0.000001));
    return storeDepth(p, z, weight, c);
}
