// The border around the image's opaque shape: a distance-weighted sum of the alpha around each
// output pixel, smoothed against a limit. NEAR sums whole texels of the input; otherwise the sums
// sample the input shrunk by a whole factor with linear filtering. With PATTERN the border takes
// the pattern tiled from the output's top-left corner instead of the colour.
Texture2D<float4> texture0 : register(t0);
#if PATTERN
Texture2D<float4> pattern : register(t1);
#endif
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float4 color;
    float2 offset;
    float2 step;
    float2 ratio;
    int range;
    float inverseRange;
    float limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float sum = 0;
#if NEAR
    int2 first = int2(position.xy) + int2(offset);
    // The image is drawn over the border afterwards: where it is opaque the border never shows,
    // so its sum is skipped (the most of an opaque picture).
    if (texture0.Load(int3(first, 0)).a >= 1)
        return 0;
    for (int dy = -range; dy <= range; ++dy)
        for (int dx = -range; dx <= range; ++dx) {
            float weight = 1 - min((sqrt(float(dx * dx + dy * dy)) - 1) * inverseRange, 1);
            sum += texture0.Load(int3(first + int2(dx, dy), 0)).a * weight;
        }
#else
    float2 first = position.xy * ratio + offset;
    for (int j = -range; j <= range; ++j)
        for (int i = -range; i <= range; ++i) {
            float weight = 1 - min((sqrt(float(i * i + j * j)) - 0.5) * inverseRange, 1);
            float2 at = first + float2((i + range) * step.x, (j + range) * step.y);
            sum += texture0.SampleLevel(sampler0, at, 0).a * weight;
        }
#endif
    float t = saturate(sum / limit);
    float s = t * t * (3 - 2 * t);
#if PATTERN
    uint width, height;
    pattern.GetDimensions(width, height);
    uint2 p = uint2(position.xy);
    return pattern.Load(int3(p % uint2(width, height), 0)) * s;
#else
    return color * s;
#endif
}
