// Four mask pixels of a row into one texel: texel (j, y) holds the alphas of pixels 4j to 4j + 3
// (the last pixel repeated past the row's end), so a blur reads a quarter of the texels.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int width;  // pixels of the unpacked row
    int3 unused;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int x = 4 * int(position.x), y = int(position.y);
    float4 packed;
    packed.x = texture0.Load(int3(min(x, width - 1), y, 0)).a;
    packed.y = texture0.Load(int3(min(x + 1, width - 1), y, 0)).a;
    packed.z = texture0.Load(int3(min(x + 2, width - 1), y, 0)).a;
    packed.w = texture0.Load(int3(min(x + 3, width - 1), y, 0)).a;
    return packed;
}
