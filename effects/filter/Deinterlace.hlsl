// Rows whose parity differs from the kept field become the mean of the rows above and below
// (clamped to the picture); type 2 blends every row with both neighbours.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int type;
};

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 c = int2(position.xy);
    float4 p = texture0.Load(int3(c, 0));
    float4 above = texture0.Load(int3(c.x, max(c.y - 1, 0), 0));
    float4 below = texture0.Load(int3(c.x, min(c.y + 1, int(height) - 1), 0));
    if (type == 2)
        return (2 * p + above + below) / 4;
    if ((c.y & 1) != type)
        return (above + below) / 2;
    return p;
}
