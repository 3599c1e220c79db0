// Average of step texels down the column, starting at y * step + offset, rows clamped.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int step;
    int offset;
};

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 p = int2(position.xy);
    int first = p.y * step + offset;
    float4 sum = 0;
    for (int i = 0; i < step; ++i)
        sum += texture0.Load(int3(p.x, clamp(first + i, 0, int(height) - 1), 0));
    return sum / step;
}
