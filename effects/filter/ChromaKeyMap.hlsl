// The chroma key map: (deviation, U, V, key factor) of each pixel against the key's hue and saturation.
#include "ColorSpace.hlsli"
#include "ChromaKeyConstants.hlsli"

Texture2D<float4> texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
    float4 p = texture0.Load(int3(position.xy, 0));
    if (p.a < 0.001)
        return 0;
    float3 yuv = toYuv(p.rgb / p.a);
    float s = sqrt(yuv.y * yuv.y + yuv.z * yuv.z);
    // A colourless pixel has the hue 0, as on the processor; the device's atan2(0, 0) may be NaN.
    float h = -keyH;
    if (s > 0)
        h += atan2(yuv.z, yuv.y) / 3.14159265;
    // The hue distance the short way round the seam.
    float dh = abs(h);
    if (dh >= 1)
        dh = 2 - dh;
    float eh = max(dh - lenH, 0);
    float es = max(abs(s - keyS) - lenS, 0);
    float k = min(8 * (eh + es), 1);
    float d = max(abs(keyS - s) / keyS, 8 * eh);
    return float4(d, yuv.y, yuv.z, k);
}
