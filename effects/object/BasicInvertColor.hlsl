// Luminance and hue inversion in Y/Cb/Cr of the straight colour: Y' = offset + step * Y and the
// chroma times invert; the alpha is kept.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float offset;
    float step;
    float invert;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float4 c = texture0.Load(int3(position.xy, 0));
    if (c.a < 0.001)
        return c;
    float3 rgb = c.rgb / c.a;
    float y = dot(rgb, float3(0.299, 0.587, 0.114));
    float cb = dot(rgb, float3(-0.169, -0.331, 0.5)) * invert;
    float cr = dot(rgb, float3(0.5, -0.419, -0.081)) * invert;
    y = offset + step * y;
    float3 back = float3(y + 1.402 * cr, y - 0.344 * cb - 0.714 * cr, y + 1.772 * cb);
    return float4(back * c.a, c.a);
}
