// The camera's depth-of-field blur: each pixel gathers a grid over a square as wide as its own
// radius, weighting every tap by the smaller of the two radii and by its nearness to the centre;
// taps on the background (radius 65) give the centre colour instead of their own.
Texture2D<float4> tex : register(t0);
Texture2D<float> blur : register(t1);
SamplerState ss : register(s0);

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
    float4 centre = tex.Load(int3(p, 0));
    float r = blur.Load(int3(p, 0));
    if (r < 1.05)
        return centre;
    float w, h;
    tex.GetDimensions(w, h);
    int n = int(clamp(r * 0.5 + 1.5, 1, 16));
    float limit = r > 64 ? 64 : 66;
    float half_ = n * 0.5;
    float4 sum = centre * half_;
    float total = half_;
    float cell = r / n;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            float2 offset = (float2(i, j) + 0.5) * cell - r * 0.5;
            float2 uv = (position.xy + offset) / float2(w, h);
            float ri = blur.SampleLevel(ss, uv, 0);
            float2 cellDistance = float2(i, j) + 0.5 - half_;
            float weight = min(r, ri) * (half_ - max(abs(cellDistance.x), abs(cellDistance.y)));
            float4 c = ri > limit ? centre : tex.SampleLevel(ss, uv, 0);
            sum += c * weight;
            total += weight;
        }
    }
    return sum / total;
}
