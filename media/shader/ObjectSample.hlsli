// The texel of an object's texture at a fragment. A strongly shrunk image is averaged over up to
// 16 x 16 gradient samples spread over the fragment's footprint instead of aliasing.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);

float4 sampleObject(float2 uv) {
    float width, height;
    texture0.GetDimensions(width, height);
    float2 dx = ddx_coarse(uv);
    float2 dy = ddy_coarse(uv);
    float2 footprint = (abs(dx) + abs(dy)) * float2(width, height);
    if (footprint.x < 1.05 && footprint.y < 1.05)
        return texture0.SampleLevel(sampler0, uv, 0);
    int2 n = int2(clamp(footprint * 0.5 + 1.5, 1, 16));
    float2 gx = dx / n.x;
    float2 gy = dy / n.y;
    float2 origin = uv - (dx + dy) * 0.5 + (gx + gy) * 0.5;
    float4 sum = 0;
    for (int j = 0; j < n.y; ++j) {
        for (int i = 0; i < n.x; ++i)
            sum += texture0.SampleGrad(sampler0, origin + gx * i + gy * j, gx, gy);
    }
    return sum / (n.x * n.y);
}
