// The blur radius of each pixel for the camera's depth of field: 65 where nothing was drawn, else
// the relative distance from the focus plane times the level, at most 64.
cbuffer constant0 : register(b0) {
    float focusDepth;
    float level;
};

Texture2D<float> depthBuffer : register(t0);
Texture2D<float> transparentDepthBuffer : register(t1);
Texture2D<float4> transparentBuffer : register(t2);

float main(float4 position : SV_Position) : SV_Target {
    int3 p = int3(position.xy, 0);
    float d = depthBuffer.Load(p);
    float t = transparentDepthBuffer.Load(p);
    if (d < t && (d <= 0 || transparentBuffer.Load(p).a > 0.5))
        d = t;
    if (d <= 0)
        return 65;
    float distance = 51.2 / d;
    return min(abs((distance - focusDepth) / distance) * level, 64);
}
