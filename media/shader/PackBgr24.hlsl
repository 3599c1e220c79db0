// The frame as the bytes of a bottom-up 24-bit DIB: each target texel holds four successive
// bytes (blue, green, red of one pixel after another), the frame's last row first. Bytes past
// the row's last pixel read outside the texture and come out 0, the DIB row padding.
Texture2D<float4> texture0 : register(t0);

float byteAt(uint index, uint row) {
    uint pixel = index / 3;
    uint k = index - pixel * 3;
    float3 bgr = texture0.Load(int3(pixel, row, 0)).bgr;
    float value = dot(bgr, float3(k == 0, k == 1, k == 2));
    return round(saturate(value) * 255) / 255;
}

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    uint first = uint(position.x) * 4;
    uint row = height - 1 - uint(position.y);
    return float4(byteAt(first, row), byteAt(first + 1, row), byteAt(first + 2, row), byteAt(first + 3, row));
}
