// The slice pass of the scene change: strips across one axis slide apart by the offset along the
// other, every second strip the other way; outside the source the frame shows through.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    uint offsetX;
    uint offsetY;
    uint divide;
};

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 p = int2(position.xy);
    int strip = (p.y * int(divide)) / int(height);
    int x = p.x + int(offsetX) * ((strip & 1) * 2 - 1);
    int column = (x * int(divide)) / int(width);
    int y = p.y + int(offsetY) * ((column & 1) * 2 - 1);
    if (x < 0 || y < 0 || x >= int(width) || y >= int(height)) discard;
    return texture0.Load(int3(x, y, 0));
}
