// A packed mask (see MaskPack.hlsl) back to one pixel a texel, the alpha in every channel as a
// white mask has it; the packed mask's pixel (0, 0) lands on the target's pixel `origin`.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int2 origin;
    int2 unused;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int x = int(position.x) - origin.x, y = int(position.y) - origin.y;
    float4 packed = texture0.Load(int3(x >> 2, y, 0));
    int c = x & 3;
    float a = c == 0 ? packed.x : c == 1 ? packed.y : c == 2 ? packed.z : packed.w;
    return float4(a, a, a, a);
}
