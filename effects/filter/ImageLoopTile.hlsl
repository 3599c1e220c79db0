// One or more tiles of "画像ループ": the picture sampled with wrap addressing, each target pixel at
// its place within the tile plus the offset as a fraction of the picture.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float2 offset;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float w, h;
    texture0.GetDimensions(w, h);
    return texture0.Sample(sampler0, position.xy / float2(w, h) + offset);
}
