// The frame as the bytes of a bottom-up 24-bit DIB: each target texel holds four successive
// bytes (blue, green, red of one pixel after another), the frame's last row first. Four bytes
// span at most two pixels, so two loads serve them. Bytes past the row's last pixel read
// outside the texture and come out 0, the DIB row padding.
Texture2D<float4> texture0 : register(t0);

float3 bytesOf(uint pixel, uint row) {
    return round(saturate(texture0.Load(int3(pixel, row, 0)).bgr) * 255) / 255;
}

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    uint first = uint(position.x) * 4;
    uint row = height - 1 - uint(position.y);
    uint pixel = first / 3;
    uint k = first - pixel * 3;  // the channel of the first byte
    float3 a = bytesOf(pixel, row);
    float3 b = bytesOf(pixel + 1, row);
    if (k == 0)
        return float4(a, b.x);
    if (k == 1)
        return float4(a.yz, b.xy);
    return float4(a.z, b);
}
