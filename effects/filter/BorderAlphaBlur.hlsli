// Box mean of the alpha along one axis (AXIS_X 1 rows, 0 columns; outside counts as transparent);
// the colour is 0.
Texture2D<float4> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    int2 range;
    float2 divive;
};

float4 main(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy);
#if AXIS_X
    int2 axis = int2(1, 0);
    int r = range.x;
    float divide = divive.x;
#else
    int2 axis = int2(0, 1);
    int r = range.y;
    float divide = divive.y;
#endif
    float sum = 0;
    for (int k = -r; k <= r; ++k)
        sum += texture0.Load(int3(p + k * axis, 0)).a;
    return float4(0, 0, 0, sum * divide);
}
