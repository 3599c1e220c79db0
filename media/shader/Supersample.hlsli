// A filtered sample of texture0 at uv, or, where the pixel covers more than 1.05 texels along an
// axis, the mean of a grid of up to 16 x 16 samples over its footprint (`ratio` texels per pixel,
// signed), each with the grid spacing as its gradient.
float4 supersample(Texture2D<float4> source, SamplerState state, float2 uv, float2 ratio) {
    uint width, height;
    source.GetDimensions(width, height);
    float2 magnitude = abs(ratio);
    if (magnitude.x < 1.05 && magnitude.y < 1.05)
        return source.Sample(state, uv);
    float2 footprint = ratio / float2(width, height);
    int2 n = int2(min(magnitude * 0.5 + 1.5, 16));
    float2 cell = footprint / float2(n);
    float2 start = uv - footprint * 0.5 + cell * 0.5;
    float4 sum = 0;
    for (int y = 0; y < n.y; ++y)
        for (int x = 0; x < n.x; ++x)
            sum += source.SampleGrad(state, start + cell * float2(x, y), float2(cell.x, 0), float2(0, cell.y));
    return sum / float(n.x * n.y);
}
