// Bright parts only: k = max(luma - threshold, 0) * ratio; rgb = min(rgb * k, limit), alpha = min(k, 1).
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float threshold;
    float ratio;
    float limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float4 c = texture0.Load(int3(position.xy, 0));
    float k = max(dot(c.rgb, float3(0.299, 0.587, 0.114)) - threshold, 0) * ratio;
    return float4(min(c.rgb * k, limit), min(k, 1));
}
