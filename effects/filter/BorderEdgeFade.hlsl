// The border blur's fade: full inside, smoothly to 0 within one radius of the image's edges.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int2 range;
    float2 divive;
};

// 1 - smoothstep of the distance to the nearer edge along one axis, in radii.
float edgeWeight(float centre, float size, int radius) {
    float d = min(centre, size - centre);
    float t = radius > 0 ? saturate(d / radius) : 1;
    return 1 - t * t * (3 - 2 * t);
}

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    float ux = edgeWeight(position.x, float(width), range.x);
    float uy = edgeWeight(position.y, float(height), range.y);
    float w = max(0, 1 - sqrt(ux * ux + uy * uy));
    return texture0.Load(int3(position.xy, 0)) * w;
}
