// The colour with alpha 1.
Texture2D<float4> texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
    return float4(texture0.Load(int3(position.xy, 0)).rgb, 1);
}
