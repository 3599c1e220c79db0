// How the single-pixel compute shaders put a colour c onto a pixel d.
float4 pixelBlend(int blend, float4 c, float4 d) {
    float alpha = c.a + d.a * (1 - c.a);
    if (blend == 0)
        return c + d * (1 - c.a);
    if (blend == 1)
        return float4(d.rgb + c.rgb, alpha);
    if (blend == 2)
        return float4(d.rgb - c.rgb, alpha);
    if (blend == 3)
        return float4(d.rgb * (1 - c.a) + d.rgb * c.rgb, alpha);
    return c;
}
