// The source's alpha times a colour.
Texture2D<float4> texture0 : register(t0);
cbuffer Constant : register(b0) {
    float4 color;
};

float4 main(float4 position : SV_Position) : SV_Target {
    return texture0.Load(int3(position.xy, 0)).a * color;
}
