// The random-line pass of the scene change: line k of the chosen axis keeps the before picture
// until the progress passes the random value of texel k; then the frame shows through.
Texture2D<float4> texture0 : register(t0);
Texture2D<float> random : register(t1);
cbuffer constant0 : register(b0) {
    float ratio;
    uint divideX;
    uint divideY;
};

float4 main(float4 position : SV_Position) : SV_Target {
    uint width, height;
    texture0.GetDimensions(width, height);
    uint2 p = uint2(position.xy);
    uint k = (p.x * divideX) / width + (p.y * divideY) / height;
    float r = random.Load(int3(k % 256, k / 256, 0));
    if (r < ratio) discard;
    return texture0.Load(int3(p, 0));
}
