// YUY2 read from an 8-bit RGBA texture of half the width (each texel Y0, U, Y1, V), for devices
// without G8R8_G8B8 textures; the texel (U, Y, V) then goes through the same transform as yuvToRgb.
Texture2D<float4> texture0 : register(t0);
cbuffer Constant : register(b0) {
    float4 transform[4];
    float4 offset;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
    float4 pair = texture0.Load(int3(p.x / 2, p.y, 0));
    float y = (p.x & 1) ? pair.b : pair.r;
    float4 v = float4(pair.g, y, pair.a, 1) + offset;
    return float4(dot(transform[0], v), dot(transform[1], v), dot(transform[2], v), dot(transform[3], v));
}
