// One box pass along the rows of a packed mask (four pixels a texel, see MaskPack.hlsl): each of
// the texel's pixels averages the 2 range + 1 pixels around it, repeating the row's edge pixels.
// Each texel in reach is read once, and its four pixels go to the four sums they fall in.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int width;  // pixels of the unpacked row
    int range;
    float divide;  // 1 / (2 range + 1)
    int unused;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int j = int(position.x), y = int(position.y);
    int lastPixel = width - 1, lastTexel = lastPixel >> 2;
    float4 edge = texture0.Load(int3(lastTexel, y, 0));
    int e = lastPixel & 3;
    float right = e == 0 ? edge.x : e == 1 ? edge.y : e == 2 ? edge.z : edge.w;
    float left = texture0.Load(int3(0, y, 0)).x;
    float4 outputs = float4(4 * j, 4 * j + 1, 4 * j + 2, 4 * j + 3);
    float4 sums = 0;
    for (int t = (4 * j - range) >> 2; t <= (4 * j + 3 + range) >> 2; ++t) {
        float4 pixels = texture0.Load(int3(clamp(t, 0, lastTexel), y, 0));
        float4 at = float4(4 * t, 4 * t + 1, 4 * t + 2, 4 * t + 3);
        // Pixels before the row take its first pixel, pixels after it its last one.
        float4 before = (float4)(at < 0), after = (float4)(at > lastPixel);
        pixels = before * left + after * right + (1 - before - after) * pixels;
        sums.x += dot(pixels, (float4)(abs(at - outputs.x) <= range));
        sums.y += dot(pixels, (float4)(abs(at - outputs.y) <= range));
        sums.z += dot(pixels, (float4)(abs(at - outputs.z) <= range));
        sums.w += dot(pixels, (float4)(abs(at - outputs.w) <= range));
    }
    return sums * divide;
}
