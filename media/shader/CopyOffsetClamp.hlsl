// The source texel at the target pixel plus an offset, clamped to the source's edges.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int2 offset;
};

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 p = clamp(int2(position.xy) + offset, int2(0, 0), int2(width, height) - 1);
    return texture0.Load(int3(p, 0));
}
