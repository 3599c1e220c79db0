// A frame line around the enlarged canvas with rounded corners; inside it the image, offset by the
// gap. With PATTERN the line takes the pattern tiled from the output's top-left corner.
Texture2D<float4> texture0 : register(t0);
#if PATTERN
Texture2D<float4> pattern : register(t1);
#endif
cbuffer constant0 : register(b0) {
    float4 color;
    float2 center;
    float2 offset;
    float2 dist;
    float radius;
    float len;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float2 p = position.xy;
    float2 q = dist - abs(p - center);
    float d = min(q.x, q.y);
    if (q.x - radius < 0 && q.y - radius < 0)
        d = min(d, radius - length(q - radius));
    if (d < 0)
        return 0;
#if PATTERN
    uint width, height;
    pattern.GetDimensions(width, height);
    float4 c = pattern.Load(int3(uint2(p) % uint2(width, height), 0));
#else
    float4 c = color;
#endif
    if (d < len)
        return c * min(d, 1);
    float k = min(d - len, 1);
    float4 t = texture0.Load(int3(int2(floor(p + offset)), 0));
    return t * k + c * min(len, 1) * (1 - k);
}
