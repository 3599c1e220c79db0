// One box pass along the columns of a packed mask (see MaskPack.hlsl): each texel averages the
// 2 range + 1 texels above and below it, repeating the top and bottom rows.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int height;
    int range;
    float divide;  // 1 / (2 range + 1)
    int unused;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int x = int(position.x), y = int(position.y);
    float4 sum = 0;
    for (int k = y - range; k <= y + range; ++k)
        sum += texture0.Load(int3(x, clamp(k, 0, height - 1), 0));
    return sum * divide;
}
