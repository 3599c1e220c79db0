// The soft-focus layer: the blurred picture, brightened where the sharp one is brighter, times level.
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> frameBuffer : register(t1);
cbuffer constant0 : register(b0) {
    int2 offset;
    float level;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
    float4 b = texture0.Load(int3(p, 0));
    float4 i = frameBuffer.Load(int3(p + offset, 0));
    return float4(max(b.rgb, i.rgb * b.a), b.a) * level;
}
