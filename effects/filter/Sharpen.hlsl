// Unsharp masking: the pixel pushed away from its blurred copy, colour kept within 0 and alpha.
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> blurBuffer : register(t1);
cbuffer constant0 : register(b0) {
    float level;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int3 at = int3(position.xy, 0);
    float4 p = texture0.Load(at);
    float4 b = blurBuffer.Load(at);
    return float4(clamp(p.rgb + (p.rgb - b.rgb) * level, 0, p.a), p.a);
}
