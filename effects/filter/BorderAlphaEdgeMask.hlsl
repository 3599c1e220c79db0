// Keeps a pixel where its neighbourhood's mean alpha m and its own alpha a give 2 m a > 1.
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> mask : register(t1);

float4 main(float4 position : SV_Position) : SV_Target {
    float4 c = texture0.Load(int3(position.xy, 0));
    float m = mask.Load(int3(position.xy, 0)).a;
    return c * saturate(2 * m * c.a - 1);
}
