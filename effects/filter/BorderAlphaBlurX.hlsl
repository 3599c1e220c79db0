// Box mean of the alpha along one axis (outside counts as transparent); the colour is 0.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int2 range;
    float2 divive;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
    float sum = 0;
    for (int k = -range.x; k <= range.x; ++k) {
        int2 q = p;
        q.x += k;
        sum += texture0.Load(int3(q, 0)).a;
    }
    return float4(0, 0, 0, sum * divive.x);
}
