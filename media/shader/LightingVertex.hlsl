// The lighting pass's full-screen quad: each corner carries the ray from the screen towards the eye.
struct Output {
    float4 position : SV_Position;
    float3 view : NORMAL;
};

Output main(float3 position : POSITION, float3 normal : NORMAL) {
    Output o;
    o.position = float4(position, 1);
    o.view = normal;
    return o;
}
