// "極座標変換": the picture's x runs around the circle and its y out along the radius; where one
// pixel covers several source pixels along x, 2n samples over the footprint are averaged.
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float rsize;
    float offset;
    float pix;
    float pia;
    float pio;
    float kx;
    float ky;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float w, h;
    texture0.GetDimensions(w, h);
    float2 d = position.xy - rsize;
    float r = length(d);
    float a = pix + pia * (rsize - r) - atan2(d.y, d.x);
    float u = a * kx;
    u = u - floor(u / w) * w;
    float y = r * ky - offset;
    float2 inverseSize = 1 / float2(w, h);
    float2 uv = float2(u, y) * inverseSize;
    float f = kx / max(r, 1) * 1.41421 + pio;
    if (abs(f) < 1.05) return texture0.Sample(sampler0, uv);
    int n = min(int(abs(f) * 0.5 + 1.5), 16);
    float step = f / n;
    float2 gradientX = float2(step * inverseSize.x, 0), gradientY = float2(0, 0.5 * inverseSize.y);
    float4 sum = 0;
    for (int i = 0; i < n; ++i) {
        float du = (i + 0.5) * step - f * 0.5;
        sum += texture0.SampleGrad(sampler0, uv + float2(du, -0.25) * inverseSize, gradientX, gradientY);
        sum += texture0.SampleGrad(sampler0, uv + float2(du, 0.25) * inverseSize, gradientX, gradientY);
    }
    return sum / (2 * n);
}
