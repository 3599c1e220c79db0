// The cell image of the mosaic (one texel per cell) and where a pixel's cell lies in it.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float2 offset;
    float length;
};

int2 cellAt(float2 p) {
    return int2(floor((p + offset) / length));
}
