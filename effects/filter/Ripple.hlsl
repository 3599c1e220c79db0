// "波紋": circular waves spreading from `center`; a pixel on a drawn wave is read from closer to
// the centre by up to 2 x multiply.y pixels, every other pixel is kept.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float2 center;
    float2 multiply;
    float offset;
    int rippleNum;
    int interval;
    int amplifier;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float2 v = position.xy;
    float4 kept = texture0.Load(int3(int2(v), 0));
    float2 d = v - center;
    float r = length(d);
    if (r == 0) return kept;
    float k = (offset - r) * multiply.x;
    int n = int(k) - (k < 0 ? 1 : 0);
    if (rippleNum > 0 && (n < 0 || n >= rippleNum)) return kept;
    if (n % interval != 0) return kept;
    float s = (cos(6.2831853 * (k - n)) - 1) * multiply.y / r;
    if (amplifier > 0 && n < amplifier) s = s * n / amplifier;
    if (amplifier < 0) s = n < -amplifier ? s * (float(n) / -amplifier - 1) : 0;
    float w, h;
    texture0.GetDimensions(w, h);
    return texture0.Sample(sampler0, (v + d * s) / float2(w, h));
}
