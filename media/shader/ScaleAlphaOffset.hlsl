// The source at the target pixel plus an offset, times a factor.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float alpha;
    int2 offset;
};

float4 main(float4 position : SV_Position) : SV_Target {
    return texture0.Load(int3(int2(position.xy) + offset, 0)) * alpha;
}
