// Flips and half turns: the texel at offset + step * p; outside the source reads transparent.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int2 offset;
    int2 step;
};

float4 main(float4 position : SV_Position) : SV_Target {
    return texture0.Load(int3(offset + step * int2(position.xy), 0));
}
