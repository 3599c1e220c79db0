// Each channel clamped to 0..alpha, so the colour is a valid premultiplied one.
Texture2D<float4> texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
    float4 c = texture0.Load(int3(position.xy, 0));
    return clamp(c, 0, c.a);
}
