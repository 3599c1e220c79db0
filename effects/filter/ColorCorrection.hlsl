// Hue, luminance and saturation in Y, U, V, then contrast and brightness, on straight colour.
#include "ColorSpace.hlsli"

Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float brightness;
    float contrast;
    float hue;
    float luminance;
    float chroma;
    int processSaturate;
    int processYUV;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float4 p = texture0.Load(int3(position.xy, 0));
    if (p.a < 0.001)
        return p;
    float3 c = p.rgb / p.a;
    if (processYUV == 1) {
        float3 yuv = toYuv(c);
        float s = sin(hue);
        float k = cos(hue);
        float u = yuv.y * k - yuv.z * s;
        float v = yuv.y * s + yuv.z * k;
        c = toRgb(float3(yuv.x * luminance, u * chroma, v * chroma));
    }
    c = c * contrast + brightness;
    float a = p.a;
    if (processSaturate == 1) {
        c = saturate(c);
        a = saturate(a);
    }
    return float4(c * a, a);
}
