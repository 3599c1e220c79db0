// The displacement map's constants and the steps both of its shaders share: the map read at a
// pixel's four corners, and the input averaged over the footprint the corners move to.
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> mask : register(t1);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float2 offset;
    float2 len;
    float2 inverseMaskSize;
    float angleS;
    float angleC;
    int type;
};

// The map's alpha-weighted distance of red and green from one half at a map coordinate.
float2 mapAt(float2 m) {
    float4 c = mask.Sample(sampler0, m);
    return c.rg - c.a * 0.5;
}

// Where the top-left corner of the pixel at p (relative to the map centre) reads the map; the
// other three corners read one map texel to the right, below and diagonally.
float2 mapCoordinate(float2 p) {
    float2 q = p + 0.5;
    return (float2(q.x * angleC + q.y * angleS, -q.x * angleS + q.y * angleC) - 0.5) * inverseMaskSize + 0.5;
}

// The input over the footprint from v + lo to v + hi: one sample when it spans under about a
// pixel, else the mean of a grid of up to 16 x 16 cell centres.
float4 gather(float2 v, float2 lo, float2 hi) {
    float w, h;
    texture0.GetDimensions(w, h);
    float2 size = float2(w, h);
    float2 centre = v + (lo + hi) * 0.5, f = hi - lo;
    if (abs(f.x) < 1.05 && abs(f.y) < 1.05) return texture0.Sample(sampler0, centre / size);
    int nx = min(int(abs(f.x) * 0.5 + 1.5), 16), ny = min(int(abs(f.y) * 0.5 + 1.5), 16);
    float2 cell = f / float2(nx, ny);
    float2 gradientX = float2(cell.x / w, 0), gradientY = float2(0, cell.y / h);
    float4 sum = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            float2 s = centre + (float2(i, j) + 0.5) * cell - f * 0.5;
            sum += texture0.SampleGrad(sampler0, s / size, gradientX, gradientY);
        }
    return sum / (nx * ny);
}
