// The source times a factor in all four channels.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float alpha;
};

float4 main(float4 position : SV_Position) : SV_Target {
    return texture0.Load(int3(position.xy, 0)) * alpha;
}
