// Linear resize along x: texel(i0) + (texel(i1) - texel(i0)) * f with s = x * ratio - 0.5.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float ratio;
    int limit;
};

float4 main(float4 position : SV_Position) : SV_Target {
    float s = position.x * ratio - 0.5;
    int i0 = int(s);
    float f = s - i0;
    int y = int(position.y);
    float4 t0 = texture0.Load(int3(clamp(i0, 0, limit), y, 0));
    float4 t1 = texture0.Load(int3(clamp(i0 + 1, 0, limit), y, 0));
    return t0 + (t1 - t0) * f;
}
