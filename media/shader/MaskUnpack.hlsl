// A packed mask (see MaskPack.hlsl) back to one pixel a texel, the alpha in every channel as a
// white mask has it.
Texture2D<float4> texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
    int x = int(position.x), y = int(position.y);
    float4 packed = texture0.Load(int3(x >> 2, y, 0));
    int c = x & 3;
    float a = c == 0 ? packed.x : c == 1 ? packed.y : c == 2 ? packed.z : packed.w;
    return float4(a, a, a, a);
}
