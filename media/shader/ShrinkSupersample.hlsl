// Shrinking by supersampling: a grid of up to 16 x 16 gradient samples over the output pixel's footprint.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float2 inverseRatio;
};

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    float2 size = float2(width, height);
    float2 uv = position.xy * inverseRatio / size;
    float2 magnitude = abs(inverseRatio);
    if (magnitude.x < 1.05 && magnitude.y < 1.05)
        return texture0.Sample(sampler0, uv);
    float2 footprint = inverseRatio / size;
    int2 n = int2(min(magnitude * 0.5 + 1.5, 16));
    float2 cell = footprint / float2(n);
    float2 start = uv - footprint * 0.5 + cell * 0.5;
    float4 sum = 0;
    for (int y = 0; y < n.y; ++y)
        for (int x = 0; x < n.x; ++x)
            sum += texture0.SampleGrad(sampler0, start + cell * float2(x, y), float2(cell.x, 0), float2(0, cell.y));
    return sum / float(n.x * n.y);
}
