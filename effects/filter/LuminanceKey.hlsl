// Transparency by luminance against a reference in one of six modes; a range of 0 is left to the
// device's float rules.
#include "ColorSpace.hlsli"

Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int type;
    float offset;
    float range;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float4 p = texture0.Load(int3(position.xy, 0));
    if (p.a < 0.001)
        return p;
    float y = dot(p.rgb / p.a, kLuma);
    float d = abs(y - offset);
    float f = 0;
    if (type == 0)
        f = (y - offset) / range + 1;
    else if (type == 1)
        f = (offset - y) / range + 1;
    else if (type == 2)
        f = 1 - d / range;
    else if (type == 3)
        f = step(d, range);
    else if (type == 4)
        f = d / range;
    else if (type == 5)
        f = step(range, d);
    return p * saturate(f);
}
