// rgb = (ln(rgb) - 1) * baseInverse; alpha kept. Undoes the exponential curve.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float baseInverse;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float4 c = texture0.Load(int3(position.xy, 0));
    // Texels that were outside the picture during a blur read 0 in the exponential domain; their
    // logarithm would fall far below 0 and darken the faint border, so colours stop at 0.
    return float4(max((log(c.rgb) - 1) * baseInverse, 0), c.a);
}
